/*
 * The system's functions whose answer comes from the job's own state (its
 * statements, its unit of work, its cursors, prepared statements, settings,
 * channels, QTEMP and locks) rather than from their arguments, as the
 * catalog describes them (pg_proc and its descriptions: "current
 * transaction", "this session", "current backend", a cursor, a snapshot, an
 * advisory lock), each with what code of another user than the job's may do
 * with it: refused (job_state.c, when the function is about to run), or
 * left, with why. On the host a routine of another user reads none of its
 * caller's job: the statement it runs, the unit of work's counts and its
 * identity, its open cursors. tests/devhost/tst_devhost_jobstate.cpp draws
 * the candidates from pg_proc when it runs, so that a function of that kind
 * a later PostgreSQL adds and this table leaves out fails a test.
 */
#ifndef OMBRIX_JOB_STATE_FUNCTIONS_H
#define OMBRIX_JOB_STATE_FUNCTIONS_H

#include "utils/fmgroids.h"

typedef struct JobStateFunction
{
    Oid routine;
    bool refused;
    const char *why;
} JobStateFunction;

#define JOB_STATEMENT "the job's own statement, its literals included"
#define UNIT_OF_WORK "the job's open unit of work: what it read and wrote, uncommitted"
#define XACT_ID "the job's unit of work: whether it wrote, its identity, given to no one else"
#define SNAPSHOT "the job's unit of work's snapshot"
#define CURSORS "the job's open cursors and their rows"
#define LOCK "a lock held by the job after the call, or the job's own locks released"
#define ALIKE "the same for every job"
#define SUPERUSER "the superuser's alone"

static const JobStateFunction job_state_functions[] = {
    { F_CURRENT_QUERY, true, JOB_STATEMENT },
    { F_PG_CURSOR, true, CURSORS },
    { F_CURSOR_TO_XML, true, CURSORS },
    { F_CURSOR_TO_XMLSCHEMA, true, CURSORS },
    { F_PG_PREPARED_STATEMENT, true, "the job's prepared statements and their texts" },
    { F_PG_SHOW_ALL_SETTINGS, true, "the job's settings, its global variables among them" },
    { F_PG_LISTENING_CHANNELS, true, "the channels the job listens on" },
    { F_PG_MY_TEMP_SCHEMA, true, "the job's QTEMP" },
    { F_PG_STAT_GET_XACT_NUMSCANS, true, UNIT_OF_WORK },
    { F_PG_STAT_GET_XACT_TUPLES_RETURNED, true, UNIT_OF_WORK },
    { F_PG_STAT_GET_XACT_TUPLES_FETCHED, true, UNIT_OF_WORK },
    { F_PG_STAT_GET_XACT_TUPLES_INSERTED, true, UNIT_OF_WORK },
    { F_PG_STAT_GET_XACT_TUPLES_UPDATED, true, UNIT_OF_WORK },
    { F_PG_STAT_GET_XACT_TUPLES_DELETED, true, UNIT_OF_WORK },
    { F_PG_STAT_GET_XACT_TUPLES_HOT_UPDATED, true, UNIT_OF_WORK },
    { F_PG_STAT_GET_XACT_BLOCKS_FETCHED, true, UNIT_OF_WORK },
    { F_PG_STAT_GET_XACT_BLOCKS_HIT, true, UNIT_OF_WORK },
    { F_PG_STAT_GET_XACT_FUNCTION_CALLS, true, UNIT_OF_WORK },
    { F_PG_STAT_GET_XACT_FUNCTION_TOTAL_TIME, true, UNIT_OF_WORK },
    { F_PG_STAT_GET_XACT_FUNCTION_SELF_TIME, true, UNIT_OF_WORK },
    { F_PG_STAT_GET_SNAPSHOT_TIMESTAMP, true, "when the job's unit of work took its statistics" },
    { F_PG_STAT_CLEAR_SNAPSHOT, true, "the job's unit of work's statistics, dropped" },
    { F_TXID_CURRENT, true, XACT_ID },
    { F_TXID_CURRENT_IF_ASSIGNED, true, XACT_ID },
    { F_PG_CURRENT_XACT_ID, true, XACT_ID },
    { F_PG_CURRENT_XACT_ID_IF_ASSIGNED, true, XACT_ID },
    { F_TXID_CURRENT_SNAPSHOT, true, SNAPSHOT },
    { F_PG_CURRENT_SNAPSHOT, true, SNAPSHOT },
    { F_PG_EXPORT_SNAPSHOT, true, SNAPSHOT ", handed to another job" },
    { F_PG_ADVISORY_LOCK_INT8, true, LOCK },
    { F_PG_ADVISORY_LOCK_SHARED_INT8, true, LOCK },
    { F_PG_TRY_ADVISORY_LOCK_INT8, true, LOCK },
    { F_PG_TRY_ADVISORY_LOCK_SHARED_INT8, true, LOCK },
    { F_PG_ADVISORY_UNLOCK_INT8, true, LOCK },
    { F_PG_ADVISORY_UNLOCK_SHARED_INT8, true, LOCK },
    { F_PG_ADVISORY_LOCK_INT4_INT4, true, LOCK },
    { F_PG_ADVISORY_LOCK_SHARED_INT4_INT4, true, LOCK },
    { F_PG_TRY_ADVISORY_LOCK_INT4_INT4, true, LOCK },
    { F_PG_TRY_ADVISORY_LOCK_SHARED_INT4_INT4, true, LOCK },
    { F_PG_ADVISORY_UNLOCK_INT4_INT4, true, LOCK },
    { F_PG_ADVISORY_UNLOCK_SHARED_INT4_INT4, true, LOCK },
    { F_PG_ADVISORY_UNLOCK_ALL, true, LOCK },
    { F_PG_ADVISORY_XACT_LOCK_INT8, true, LOCK },
    { F_PG_ADVISORY_XACT_LOCK_SHARED_INT8, true, LOCK },
    { F_PG_TRY_ADVISORY_XACT_LOCK_INT8, true, LOCK },
    { F_PG_TRY_ADVISORY_XACT_LOCK_SHARED_INT8, true, LOCK },
    { F_PG_ADVISORY_XACT_LOCK_INT4_INT4, true, LOCK },
    { F_PG_ADVISORY_XACT_LOCK_SHARED_INT4_INT4, true, LOCK },
    { F_PG_TRY_ADVISORY_XACT_LOCK_INT4_INT4, true, LOCK },
    { F_PG_TRY_ADVISORY_XACT_LOCK_SHARED_INT4_INT4, true, LOCK },
    /* Left: what every job answers alike, or the host shows every user, or PostgreSQL itself keeps. */
    { F_PG_BACKEND_PID, false, "the job's number, which the host shows every user (WRKACTJOB) and the stand-in's "
                               "row policies key the job's rows by" },
    { F_NOW, false, "CURRENT TIMESTAMP, a special register every routine reads" },
    { F_TRANSACTION_TIMESTAMP, false, "CURRENT TIMESTAMP, a special register every routine reads" },
    { F_AGE_XID, false, "an identifier's age against the server's next, " ALIKE },
    { F_PG_TRIGGER_DEPTH, false, "the depth of the routine's own call" },
    { F_PG_JIT_AVAILABLE, false, "whether the server compiles queries, " ALIKE },
    { F_PG_NOTIFY, false, "sends a notification at the job's COMMIT; reads nothing of the job" },
    { F_PG_NOTIFICATION_QUEUE_USAGE, false, "the server's notification queue, " ALIKE },
    { F_PG_IS_OTHER_TEMP_SCHEMA, false, "whether a schema is another job's temporary one, " ALIKE },
    { F_INET_CLIENT_PORT, false, "the job's connection, which the host shows every user (ACTIVE_JOB_INFO)" },
    { F_INET_SERVER_PORT, false, "the server's port, " ALIKE },
    { F_PG_CANCEL_BACKEND, false, "PostgreSQL lets a user end only its own role's jobs' statements" },
    { F_PG_STAT_GET_BACKEND_START, false, "a job's start, which the host shows every user (WRKACTJOB)" },
    { F_PG_STAT_GET_BACKEND_ACTIVITY, false, "PostgreSQL shows another role's statement as <insufficient "
                                             "privilege>" },
    { F_PG_STAT_GET_BACKEND_ACTIVITY_START, false, "PostgreSQL gives another role's none" },
    { F_PG_STAT_GET_BACKEND_XACT_START, false, "PostgreSQL gives another role's none" },
    { F_PG_STAT_GET_DB_CONFLICT_SNAPSHOT, false, "the database's count, " ALIKE },
    { F_PG_SAFE_SNAPSHOT_BLOCKING_PIDS, false, "the jobs another waits for, " ALIKE },
    { F_PG_GET_BACKEND_MEMORY_CONTEXTS, false, SUPERUSER },
    { F_PG_LS_LOGICALSNAPDIR, false, "the server's files, " SUPERUSER },
    { F_PG_REPLICATION_ORIGIN_SESSION_IS_SETUP, false, SUPERUSER },
    { F_PG_REPLICATION_ORIGIN_SESSION_PROGRESS, false, SUPERUSER },
    { F_PG_EVENT_TRIGGER_DDL_COMMANDS, false, "only in an event trigger, which only the stand-in makes" },
    { F_PG_EVENT_TRIGGER_DROPPED_OBJECTS, false, "only in an event trigger, which only the stand-in makes" },
};

/* The entry of the table for a function, or NULL. */
static inline const JobStateFunction *job_state_function(Oid routine)
{
    for (size_t i = 0; i < sizeof(job_state_functions) / sizeof(job_state_functions[0]); i++)
        if (job_state_functions[i].routine == routine)
            return &job_state_functions[i];
    return NULL;
}

#endif
