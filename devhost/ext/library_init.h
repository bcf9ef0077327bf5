/*
 * The parts of the stand-in's library (every C file of ext/ but the preloaded
 * routine_settings.c, built into one library and preloaded) that install
 * hooks as the server loads it: the library's one _PG_init (library_init.c)
 * calls each.
 */
#ifndef OMBRIX_LIBRARY_INIT_H
#define OMBRIX_LIBRARY_INIT_H

/* A cursor's rows fetched with the rights it was opened with (cursor_rights.c). */
extern void cursor_rights_init(void);

/* The job's run-time state, its own: what another user's call makes goes with it (job_state.c). */
extern void job_state_init(void);

/* The host's result data types given each statement as it is analysed (db2_types.c). */
extern void result_types_init(void);

/* SET CONSTRAINTS ... DEFERRED refused (deferred_checks.c). */
extern void deferred_checks_init(void);

/* The built-ins this host does not keep, refused as each statement is analysed (db2_builtins.c). */
extern void not_kept_init(void);

#endif
