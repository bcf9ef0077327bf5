/*
 * A routine's cursors are computed with the rights the routine had when it
 * opened them, whoever fetches them: on the host a procedure's result sets
 * are its own work, done under its owner's authority. PostgreSQL computes a
 * cursor's rows when they are fetched, with the rights, the path and the
 * settings of whoever fetches: the job's top-level FETCH (the front end's,
 * the ODBC driver's, psql's) after the procedure returned. Another user's
 * procedure could so return a cursor whose query ran a caller's-rights
 * function, a sequence's nextval, a query text (query_to_xml) or set_config
 * as the job's user, and change the job's settings for the rest of the job.
 *
 * So every cursor that code acting for a user other than the job's opens
 * (a routine that runs with its owner's rights: the outer user is not the
 * current one) is noted with that user, its security context and its path
 * when the executor starts it (ExecutorStart, ActivePortal being the
 * cursor's portal: PL/pgSQL's OPEN, a DECLARE a routine runs), and each
 * later run of its executor by another user (a FETCH, a MOVE, a WITH HOLD
 * cursor kept at COMMIT) runs as that user again: its user id and security
 * context (SET ROLE and SET SESSION AUTHORIZATION refused, as in a routine
 * that runs as its owner), its path, the routine's user for the stand-in's
 * commands (qsys.rights_user, routine_settings.c), and a settings level of
 * its own that ends with the fetch, so nothing the query sets outlives it.
 * The note lives in the executor state's own memory and goes with it, so a
 * note never outlives its cursor. A fetch costs one look-up in the (usually
 * empty) list of such cursors; the first row comes as soon as before.
 *
 * A cursor over anything but a plain query (INSERT ... RETURNING, a WITH of
 * a data change, EXPLAIN ANALYZE) does all its work at the first fetch,
 * executor start and permission checks included, with no executor state to
 * note before: PL/pgSQL's OPEN of one in such a routine reads it whole at
 * once, as the routine (its plugin's end of an OPEN), as the host does a
 * data change of a cursor at its OPEN.
 *
 * The same plugin hands each PL/pgSQL FETCH, MOVE and CLOSE, which name a
 * cursor by a variable's value and reach the portal without a statement of
 * their own, to the check of what another user's code may name
 * (job_state.c).
 */
#include "postgres.h"

#include "catalog/namespace.h"
#include "executor/executor.h"
#include "fmgr.h"
#include "lib/ilist.h"
#include "miscadmin.h"
#include "plpgsql.h"
#include "tcop/dest.h"
#include "tcop/pquery.h"
#include "utils/builtins.h"
#include "utils/guc.h"
#include "utils/memutils.h"
#include "utils/portal.h"

#include "job_state.h"
#include "library_init.h"

/* A cursor opened by code acting for another user than the job's. */
typedef struct OpenedAs
{
    dlist_node node;
    QueryDesc *query;
    EState *state;
    Oid user;
    int security;
    char *path;
    MemoryContextCallback gone;
} OpenedAs;

static dlist_head opened = DLIST_STATIC_INIT(opened);

static ExecutorStart_hook_type next_start = NULL;
static ExecutorRun_hook_type next_run = NULL;
static ExecutorFinish_hook_type next_finish = NULL;
/* routine_settings.c's user of the innermost user's routine (its rendezvous). */
static Oid **routine_user = NULL;
/* routine_settings.c's hold of what a routine may not set, entered and left as a routine's call. */
typedef struct RoutineHold
{
    void (*enter)(void);
    void (*leave)(void);
} RoutineHold;
static RoutineHold **routine_hold = NULL;

static void forget(void *arg)
{
    dlist_delete(&((OpenedAs *) arg)->node);
}

static void start_query(QueryDesc *query, int eflags)
{
    Portal portal = ActivePortal;

    if (next_start)
        next_start(query, eflags);
    else
        standard_ExecutorStart(query, eflags);
    /* PortalStart of a cursor: the portal is not ready yet, its query being this one. */
    if (portal == NULL || portal->status != PORTAL_DEFINED || portal->queryDesc != NULL ||
        portal->strategy != PORTAL_ONE_SELECT || list_length(portal->stmts) != 1 ||
        linitial(portal->stmts) != query->plannedstmt || query->estate == NULL || GetUserId() == GetOuterUserId())
        return;
    {
        MemoryContext memory = query->estate->es_query_cxt;
        OpenedAs *as = MemoryContextAllocZero(memory, sizeof(OpenedAs));

        as->query = query;
        as->state = query->estate;
        GetUserIdAndSecContext(&as->user, &as->security);
        as->path = MemoryContextStrdup(memory, namespace_search_path ? namespace_search_path : "");
        as->gone.func = forget;
        as->gone.arg = as;
        MemoryContextRegisterResetCallback(memory, &as->gone);
        dlist_push_head(&opened, &as->node);
    }
}

/* The note of a cursor whose executor now runs for another user than the one that opened it. */
static OpenedAs *opened_by_other(QueryDesc *query)
{
    dlist_iter iter;

    if (dlist_is_empty(&opened))
        return NULL;
    dlist_foreach(iter, &opened)
    {
        OpenedAs *as = dlist_container(OpenedAs, node, iter.cur);

        if (as->query == query && as->state == query->estate)
            return as->user == GetUserId() ? NULL : as;
    }
    return NULL;
}

typedef struct Resumed
{
    Oid user;
    int security;
    Oid routine_user;
    int level;
} Resumed;

/* As the code that opened the cursor: see the head of this file. */
static void resume(const OpenedAs *as, Resumed *was)
{
    GetUserIdAndSecContext(&was->user, &was->security);
    was->level = NewGUCNestLevel();
    if (strcmp(namespace_search_path ? namespace_search_path : "", as->path) != 0)
        (void) set_config_option("search_path", as->path, PGC_USERSET, PGC_S_SESSION, GUC_ACTION_SAVE, true, 0,
                                 false);
    /* What the fetching context forbids stays forbidden. */
    SetUserIdAndSecContext(as->user, as->security | (was->security & SECURITY_RESTRICTED_OPERATION) |
                                         SECURITY_LOCAL_USERID_CHANGE);
    if (*routine_user)
    {
        was->routine_user = **routine_user;
        **routine_user = as->user;
    }
    if (*routine_hold)
        (*routine_hold)->enter();
}

static void leave(const Resumed *was)
{
    SetUserIdAndSecContext(was->user, was->security);
    if (*routine_user)
        **routine_user = was->routine_user;
    if (*routine_hold)
        (*routine_hold)->leave();
}

static void run_query(QueryDesc *query, ScanDirection direction, uint64 count, bool execute_once)
{
    OpenedAs *as = opened_by_other(query);
    Resumed was;

    if (as == NULL)
    {
        if (next_run)
            next_run(query, direction, count, execute_once);
        else
            standard_ExecutorRun(query, direction, count, execute_once);
        return;
    }
    resume(as, &was);
    PG_TRY();
    {
        if (next_run)
            next_run(query, direction, count, execute_once);
        else
            standard_ExecutorRun(query, direction, count, execute_once);
    }
    PG_FINALLY();
    {
        leave(&was);
    }
    PG_END_TRY();
    /* An error needs nothing: the (sub)transaction's abort ends the level. */
    AtEOXact_GUC(false, was.level);
}

static void finish_query(QueryDesc *query)
{
    OpenedAs *as = opened_by_other(query);
    Resumed was;

    if (as == NULL)
    {
        if (next_finish)
            next_finish(query);
        else
            standard_ExecutorFinish(query);
        return;
    }
    resume(as, &was);
    PG_TRY();
    {
        if (next_finish)
            next_finish(query);
        else
            standard_ExecutorFinish(query);
    }
    PG_FINALLY();
    {
        leave(&was);
    }
    PG_END_TRY();
    AtEOXact_GUC(false, was.level);
}

/* PL/pgSQL's OPEN, done: a cursor over anything but a plain query is read whole now, as the routine. */
static void statement_done(PLpgSQL_execstate *estate, PLpgSQL_stmt *stmt)
{
    PLpgSQL_var *cursor;
    Portal portal;

    if (stmt->cmd_type != PLPGSQL_STMT_OPEN || GetUserId() == GetOuterUserId())
        return;
    cursor = (PLpgSQL_var *) estate->datums[((PLpgSQL_stmt_open *) stmt)->curvar];
    if (cursor->isnull)
        return;
    portal = GetPortalByName(TextDatumGetCString(cursor->value));
    if (!PortalIsValid(portal) || portal->strategy == PORTAL_ONE_SELECT || portal->holdStore != NULL ||
        portal->status != PORTAL_READY)
        return;
    /* FETCH FORWARD 0 to no one: the portal's store filled, its position at the start. */
    (void) PortalRunFetch(portal, FETCH_FORWARD, 0, None_Receiver);
}

/* PL/pgSQL's FETCH, MOVE and CLOSE name a cursor by its variable's value: the job's own check (job_state.c). */
static void statement_begins(PLpgSQL_execstate *estate, PLpgSQL_stmt *stmt)
{
    PLpgSQL_var *cursor;
    const char *what;

    switch (stmt->cmd_type)
    {
        case PLPGSQL_STMT_FETCH:
            cursor = (PLpgSQL_var *) estate->datums[((PLpgSQL_stmt_fetch *) stmt)->curvar];
            what = ((PLpgSQL_stmt_fetch *) stmt)->is_move ? "MOVE" : "FETCH";
            break;
        case PLPGSQL_STMT_CLOSE:
            cursor = (PLpgSQL_var *) estate->datums[((PLpgSQL_stmt_close *) stmt)->curvar];
            what = "CLOSE";
            break;
        default:
            return;
    }
    if (!cursor->isnull)
        job_state_portal_named(TextDatumGetCString(cursor->value), what);
}

static PLpgSQL_plugin plugin = {.stmt_beg = statement_begins, .stmt_end = statement_done};

void cursor_rights_init(void)
{
    PLpgSQL_plugin **plugin_slot = (PLpgSQL_plugin **) find_rendezvous_variable("PLpgSQL_plugin");

    next_start = ExecutorStart_hook;
    next_run = ExecutorRun_hook;
    next_finish = ExecutorFinish_hook;
    ExecutorStart_hook = start_query;
    ExecutorRun_hook = run_query;
    ExecutorFinish_hook = finish_query;
    if (*plugin_slot != NULL)
        elog(ERROR, "cursor_rights: another PL/pgSQL plugin is loaded");
    *plugin_slot = &plugin;
    routine_user = (Oid **) find_rendezvous_variable("omb.routine_user");
    routine_hold = (RoutineHold **) find_rendezvous_variable("omb.routine_hold");
}
