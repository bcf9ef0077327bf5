/*
 * The job's run-time state is its own (job_state.c): what the other parts of
 * the stand-in's library hand to its one check.
 */
#ifndef OMBRIX_JOB_STATE_H
#define OMBRIX_JOB_STATE_H

/*
 * A cursor named by the running code, to `what` it (FETCH, MOVE, CLOSE):
 * refused unless the code is the job's own or its call made the cursor.
 */
extern void job_state_portal_named(const char *name, const char *what);

#endif
