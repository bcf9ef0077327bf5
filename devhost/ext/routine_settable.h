/*
 * What a routine may set: the job's attributes the stand-in models, as the
 * host's routines change them (SET SCHEMA, SET PATH and the library list, a
 * global variable's value, CHGJOB's wait, SET TRANSACTION, what a procedure
 * hands its caller), the marks the front end's routines carry as SET clauses,
 * and the two settings the stand-in's own routines name in SET clauses they
 * apply as their caller. Anything else a user's routine sets, however (a SET
 * clause, SET, set_config, a DO block), is refused: routine_settings.c at
 * run time, ddl_guards.c at the CREATE or ALTER of a routine with such a SET
 * clause. exit_on_error and its like are never here: set inside another
 * user's routine, they would end the job that reads the routine's view.
 * Shared by both: one list.
 */
#ifndef OMBRIX_ROUTINE_SETTABLE_H
#define OMBRIX_ROUTINE_SETTABLE_H

typedef struct RoutineSettable
{
    const char *name;
    bool prefix; /* every setting whose name begins so */
    const char *why;
} RoutineSettable;

static const RoutineSettable routine_settable[] = {
    { "search_path", false, "SET SCHEMA, SET PATH, the library list: the routine's own, ended at its return" },
    { "qsys.gv_", true, "a global variable's value, the job's as on the host" },
    { "omb.handed.", true, "what a procedure hands its caller: its return status and result sets" },
    { "qsys.identity_val_local", false, "IDENTITY_VAL_LOCAL, given back to the caller when a routine returns" },
    { "lock_timeout", false, "CHGJOB DFTWAIT" },
    { "transaction_isolation", false, "SET TRANSACTION" },
    { "transaction_read_only", false, "SET TRANSACTION" },
    { "transaction_deferrable", false, "SET TRANSACTION" },
    { "plpgsql.extra_errors", false, "SQL PL's SELECT INTO, which finds one row (set around the statement alone)" },
    { "qsys.mqt_refresh", false, "REFRESH TABLE's mark while a materialized query table fills" },
    { "qsys.usrprf", false, "SET OPTION USRPRF = *USER, a routine's SET clause" },
    { "omb.result_sets", false, "a procedure's RESULT SETS, its SET clause" },
    { "plan_cache_mode", false, "the stand-in's own routines' SET clauses, applied as their caller" },
    { "client_min_messages", false, "the stand-in's own routines' SET clauses, applied as their caller" },
};

/* The entry of the list that lets a routine set the setting, or NULL. */
static inline const RoutineSettable *routine_settable_entry(const char *name)
{
    for (size_t i = 0; i < sizeof(routine_settable) / sizeof(routine_settable[0]); i++) {
        const RoutineSettable *entry = &routine_settable[i];

        if (entry->prefix ? pg_strncasecmp(name, entry->name, strlen(entry->name)) == 0
                          : pg_strcasecmp(name, entry->name) == 0)
            return entry;
    }
    return NULL;
}

#endif
