/*
 * A job's run-time state is its own. What exists only while the job runs
 * (its cursors, prepared statements, QTEMP objects, the channels it listens
 * on, its locks, the statement it runs and its unit of work's counts) is read
 * and ended by the job's own statements and the stand-in's code, never by
 * another user's code that the job's statement reaches: a routine of another
 * user, or an expression of another user's object, or a *USER routine called
 * from those. On the host a routine of another user runs with run-time state
 * of its own: its cursors are its program's, its QTEMP use is its call's, and
 * nothing of its caller's job has a name it can write. PostgreSQL gives a
 * portal, a prepared statement and a temporary object no owner: the guest's
 * view could FETCH the rows of the program user's open result set into its
 * own table, CLOSE it, DEALLOCATE its statements, plant a file in its QTEMP,
 * fill the server's lock table from the job, or DECLARE a held cursor that
 * PostgreSQL computes at the job's COMMIT, failing it and losing its work.
 *
 * So each call of a user's routine that runs as a user other than the
 * innermost call's runs in a frame of its own (routine_settings.c opens and
 * closes it around the call, job_frames.h), and what a frame makes is noted
 * with the frame that made it: a portal when its executor starts (a note in
 * the portal's own memory, gone with it), a prepared statement when its
 * PREPARE has run, an object of a schema when PostgreSQL reports it made.
 * The rule is one check (named_here): code of another user's frame, and code
 * running as another user outside any (a fetch of such a routine's cursor,
 * cursor_rights.c), names only what its own frame made. The places that name
 * such state by a name are PostgreSQL's, each handed to that check: FETCH,
 * MOVE, CLOSE, DEALLOCATE, EXECUTE in any statement and PL/pgSQL's own FETCH,
 * MOVE and CLOSE (cursor_rights.c's plugin), WHERE CURRENT OF, a QTEMP object
 * in a statement's range table, a routine called or a trigger made. What
 * ends or reads all of it at once (DISCARD, CLOSE ALL, DEALLOCATE ALL, SHOW
 * ALL), what outlives the call by nature (LISTEN, UNLISTEN, a cursor WITH
 * HOLD, an advisory lock) and the functions that read the job's own state
 * (job_state_functions.h) are refused there. When another user's frame
 * closes, what it made goes: its portals are dropped (but for a procedure's
 * result sets, which are its caller's from then on), its prepared
 * statements deallocated, its QTEMP objects dropped. A frame that fails
 * leaves its portals and objects to the abort of the statement that called
 * it; its prepared statements, which no abort ends, go before the job's
 * next statement runs.
 *
 * The job's own code pays for none of it: outside another user's frame every
 * check is one comparison of the current user with the job's.
 */
#include "postgres.h"

#include "access/genam.h"
#include "access/htup_details.h"
#include "access/table.h"
#include "access/xact.h"
#include "catalog/dependency.h"
#include "catalog/namespace.h"
#include "catalog/objectaccess.h"
#include "catalog/objectaddress.h"
#include "catalog/indexing.h"
#include "catalog/pg_class.h"
#include "catalog/pg_proc.h"
#include "catalog/pg_trigger.h"
#include "catalog/pg_type.h"
#include "commands/prepare.h"
#include "executor/executor.h"
#include "fmgr.h"
#include "funcapi.h"
#include "lib/ilist.h"
#include "miscadmin.h"
#include "nodes/nodeFuncs.h"
#include "tcop/cmdtag.h"
#include "tcop/pquery.h"
#include "tcop/utility.h"
#include "utils/acl.h"
#include "utils/fmgroids.h"
#include "utils/builtins.h"
#include "utils/guc.h"
#include "utils/guc_tables.h"
#include "utils/lsyscache.h"
#include "utils/memutils.h"
#include "utils/portal.h"
#include "utils/regproc.h"
#include "utils/snapmgr.h"
#include "utils/syscache.h"
#include "utils/typcache.h"

#include "ddl_guards.h"
#include "job_frames.h"
#include "job_state.h"
#include "job_state_functions.h"
#include "library_init.h"

/* What a procedure hands its caller (frontend/resultsets.py): the settings naming its result sets. */
#define HANDED_PREFIX "omb.handed."

typedef struct MadePrepared
{
    char name[NAMEDATALEN];
    PreparedStatement *statement;
    TimestampTz prepared;
} MadePrepared;

typedef struct Frame
{
    uint32 id;
    int level; /* the transaction nesting level its call began at */
    Oid user;
    bool job; /* the user acts for the job: the job's own code, called from another user's */
    List *prepared; /* MadePrepared * */
    List *made;     /* ObjectAddress * of objects of a schema */
    struct Frame *outer;
} Frame;

/* A portal's maker, kept in the portal's own memory. */
typedef struct MadePortal
{
    dlist_node node;
    Portal portal;
    uint32 frame;
    MemoryContextCallback gone;
} MadePortal;

static Frame *current = NULL;
static uint32 frames_made = 0;
static dlist_head made_portals = DLIST_STATIC_INIT(made_portals);
/* Prepared statements of frames that failed, deallocated before the next statement. */
static List *orphans = NIL;

static ExecutorStart_hook_type next_start = NULL;
static ExecutorCheckPerms_hook_type next_perms = NULL;
static object_access_hook_type next_access = NULL;
static ProcessUtility_hook_type next_utility = NULL;

/* Whether a user acts for the job: its own, a role it has, or the stand-in. */
static bool acts_for_job(Oid user)
{
    Oid job = GetSessionUserId();

    return user == job || superuser_arg(user) || has_privs_of_role(job, user);
}

/* Code running as another user than the job's. */
static bool other_user(void)
{
    Oid user = GetUserId();

    return user != GetSessionUserId() && !acts_for_job(user);
}

/* Inside a call of another user's routine: its own code, or the stand-in's that it called. */
static bool in_other_call(void)
{
    return current != NULL && !current->job;
}

/* Code of another user's call, or running as another user. */
static bool other_code(void)
{
    return in_other_call() || other_user();
}

/* The user whose code the running code is, for the messages. */
static Oid code_user(void)
{
    return in_other_call() ? current->user : GetUserId();
}

/* A refusal in the host's words: what the code tried, whose the job is, and why. */
static void refuse(const char *what, const char *why)
{
    ereport(ERROR, (errcode(ERRCODE_INSUFFICIENT_PRIVILEGE),
                    errmsg("SQL0552 Not authorized to %s in code of user profile %s: %s (the job of user profile %s).",
                           what, GetUserNameFromId(code_user(), false), why,
                           GetUserNameFromId(GetSessionUserId(), false))));
}

#define NOT_ITS_OWN "another user's code names only what its own call makes"

/* --- portals ------------------------------------------------------------------ */

static void forget_portal(void *arg)
{
    dlist_delete(&((MadePortal *) arg)->node);
}

static MadePortal *note_of(Portal portal)
{
    dlist_iter iter;

    dlist_foreach(iter, &made_portals)
    {
        MadePortal *made = dlist_container(MadePortal, node, iter.cur);

        if (made->portal == portal)
            return made;
    }
    return NULL;
}

static void note_portal(Portal portal)
{
    MadePortal *made;

    if (!current->job && (portal->cursorOptions & CURSOR_OPT_HOLD))
        refuse(psprintf("declare cursor %s WITH HOLD", portal->name),
               "a held cursor outlives the call, and its rows are computed at the job's COMMIT");
    made = MemoryContextAllocZero(portal->portalContext, sizeof(MadePortal));
    made->portal = portal;
    made->frame = current->id;
    made->gone.func = forget_portal;
    made->gone.arg = made;
    MemoryContextRegisterResetCallback(portal->portalContext, &made->gone);
    dlist_push_head(&made_portals, &made->node);
}

/* The one check for a cursor: see the head of this file. */
void job_state_portal_named(const char *name, const char *what)
{
    Portal portal;
    MadePortal *made;

    if (!other_code())
        return;
    portal = name != NULL ? GetPortalByName(name) : NULL;
    made = PortalIsValid(portal) ? note_of(portal) : NULL;
    if (made != NULL && in_other_call() && made->frame == current->id)
        return;
    refuse(psprintf("%s cursor %s", what, name ? name : "ALL"), NOT_ITS_OWN);
}

/* --- prepared statements ---------------------------------------------------- */

static void prepared_named(const char *name, const char *what)
{
    ListCell *cell;

    if (in_other_call() && name != NULL)
        foreach (cell, current->prepared)
            if (strcmp(((MadePrepared *) lfirst(cell))->name, name) == 0)
                return;
    refuse(psprintf("%s prepared statement %s", what, name ? name : "ALL"), NOT_ITS_OWN);
}

static void note_prepared(const char *name)
{
    PreparedStatement *statement = FetchPreparedStatement(name, false);
    MadePrepared *made;
    MemoryContext was;

    if (statement == NULL)
        return;
    was = MemoryContextSwitchTo(TopMemoryContext);
    made = palloc0(sizeof(MadePrepared));
    strlcpy(made->name, name, NAMEDATALEN);
    made->statement = statement;
    made->prepared = statement->prepare_time;
    current->prepared = lappend(current->prepared, made);
    MemoryContextSwitchTo(was);
}

/* A frame's prepared statements, deallocated (still the same ones: the name may have been freed and taken). */
static void drop_prepared(List *prepared)
{
    ListCell *cell;

    foreach (cell, prepared)
    {
        MadePrepared *made = lfirst(cell);
        PreparedStatement *statement = FetchPreparedStatement(made->name, false);

        if (statement == made->statement && statement->prepare_time == made->prepared)
            DropPreparedStatement(made->name, false);
        pfree(made);
    }
    list_free(prepared);
}

static void drop_orphans(void)
{
    List *list = orphans;

    orphans = NIL;
    drop_prepared(list);
}

/* --- QTEMP ------------------------------------------------------------------ */

static bool made_here(Oid classId, Oid objectId)
{
    ListCell *cell;

    if (current == NULL || current->job)
        return false;
    foreach (cell, current->made)
    {
        ObjectAddress *made = lfirst(cell);

        if (made->classId == classId && made->objectId == objectId)
            return true;
    }
    return false;
}

/* An object of the job's QTEMP that the running code names: its own call's, or refused. */
static void temp_named(Oid classId, Oid objectId, Oid schema, const char *what)
{
    const char *name;

    if (!OidIsValid(schema) || !isTempOrTempToastNamespace(schema) || made_here(classId, objectId))
        return;
    name = classId == RelationRelationId ? get_rel_name(objectId) : get_func_name(objectId);
    refuse(psprintf("%s %s in QTEMP", what, name ? name : "an object"), NOT_ITS_OWN);
}

static bool trigger_table_of(HeapTuple tuple, TupleDesc desc, void *arg)
{
    *(Oid *)arg = ((Form_pg_trigger)GETSTRUCT(tuple))->tgrelid;
    return true;
}

/* The table a trigger just made is on (not yet in the caches: read as its own command sees it). */
static Oid trigger_table(Oid trigger)
{
    Oid table = InvalidOid;

    catalog_has_as(SnapshotSelf, TriggerRelationId, TriggerOidIndexId, Anum_pg_trigger_oid, trigger, trigger_table_of,
                   &table);
    return table;
}

/* Classes of objects kept in a schema, which a frame may make in QTEMP. */
static bool kept_in_schema(Oid classId)
{
    return is_objectclass_supported(classId) && get_object_attnum_namespace(classId) != InvalidAttrNumber &&
           get_object_catcache_oid(classId) != -1;
}

/* A frame's objects that are in QTEMP and still exist, dropped with what depends on them. */
static void drop_made(List *made)
{
    ObjectAddresses *temps = NULL;
    ListCell *cell;

    foreach (cell, made)
    {
        ObjectAddress *object = lfirst(cell);

        if (!SearchSysCacheExists1(get_object_catcache_oid(object->classId), ObjectIdGetDatum(object->objectId)))
            continue;
        if (!isTempOrTempToastNamespace(get_object_namespace(object)))
            continue;
        if (temps == NULL)
            temps = new_object_addresses();
        add_exact_object_address(object, temps);
    }
    list_free_deep(made);
    if (temps != NULL)
    {
        performMultipleDeletions(temps, DROP_CASCADE, PERFORM_DELETION_INTERNAL | PERFORM_DELETION_QUIETLY);
        free_object_addresses(temps);
    }
}

/* --- frames -------------------------------------------------------------------- */

static JobFrames frames;

static void *enter_frame(Oid user)
{
    Frame *frame;
    bool job = acts_for_job(user);

    if (orphans != NIL)
        drop_orphans();
    if (current == NULL && job)
    {
        frames.user = GetSessionUserId();
        return NULL;
    }
    frame = MemoryContextAllocZero(TopMemoryContext, sizeof(Frame));
    if (++frames_made == 0)
        frames_made = 1;
    frame->id = frames_made;
    frame->level = GetCurrentTransactionNestLevel();
    frame->user = user;
    frame->job = job;
    frame->outer = current;
    current = frame;
    frames.user = user;
    return frame;
}

/* A closed frame's prepared statements, to be deallocated (the job's own code's kept); the frame freed. */
static void orphan(Frame *frame)
{
    MemoryContext was = MemoryContextSwitchTo(TopMemoryContext);

    if (frame->job)
        list_free_deep(frame->prepared);
    else
    {
        orphans = list_concat(orphans, frame->prepared);
        list_free(frame->prepared);
    }
    MemoryContextSwitchTo(was);
    pfree(frame);
}

static void pop(Frame *frame)
{
    if (frame != current)
        elog(ERROR, "job_state: a frame closed out of turn");
    current = frame->outer;
    frames.user = current != NULL ? current->user : GetSessionUserId();
}

/*
 * The frames a (sub)transaction's abort or end leaves behind: a call's failure
 * closes its frame as it unwinds (fail_frame), so none should be; one left
 * would make the job's own code another user's.
 */
static void unwind(int level)
{
    while (current != NULL && current->level >= level)
    {
        Frame *frame = current;

        pop(frame);
        list_free_deep(frame->made);
        orphan(frame);
    }
}

static void transaction_ends(XactEvent event, void *arg)
{
    if (current != NULL && (event == XACT_EVENT_COMMIT || event == XACT_EVENT_ABORT || event == XACT_EVENT_PREPARE))
        unwind(0);
}

static void subtransaction_ends(SubXactEvent event, SubTransactionId mySubid, SubTransactionId parentSubid, void *arg)
{
    if (current != NULL && event == SUBXACT_EVENT_ABORT_SUB)
        unwind(GetCurrentTransactionNestLevel());
}

/* Whether a setting's list of cursors (names split by "," and "|") names the portal. */
static bool listed(const char *list, const char *name)
{
    size_t length = strlen(name);

    for (const char *at = list; (at = strstr(at, name)) != NULL; at++)
        if ((at == list || at[-1] == ',' || at[-1] == '|') && (at[length] == '\0' || at[length] == ',' ||
                                                               at[length] == '|'))
            return true;
    return false;
}

/* A procedure's result sets: the cursors its lists hand its caller, and its refcursor OUT values. */
static bool handed(const char *name, Datum result, bool isnull)
{
    struct config_generic **all = get_guc_variables();
    int count = GetNumConfigOptions();

    for (int i = 0; i < count; i++)
    {
        const char *value;

        if (strncmp(all[i]->name, HANDED_PREFIX, strlen(HANDED_PREFIX)) != 0)
            continue;
        value = GetConfigOption(all[i]->name, true, false);
        if (value != NULL && listed(value, name))
            return true;
    }
    if (!isnull)
    {
        HeapTupleHeader values = DatumGetHeapTupleHeader(result);
        TupleDesc shape = lookup_rowtype_tupdesc(HeapTupleHeaderGetTypeId(values),
                                                 HeapTupleHeaderGetTypMod(values));
        HeapTupleData tuple;
        bool found = false;

        tuple.t_len = HeapTupleHeaderGetDatumLength(values);
        ItemPointerSetInvalid(&tuple.t_self);
        tuple.t_tableOid = InvalidOid;
        tuple.t_data = values;
        for (int i = 0; i < shape->natts && !found; i++)
        {
            bool null;
            Datum value;

            if (TupleDescAttr(shape, i)->attisdropped || TupleDescAttr(shape, i)->atttypid != REFCURSOROID)
                continue;
            value = heap_getattr(&tuple, i + 1, shape, &null);
            found = !null && strcmp(TextDatumGetCString(value), name) == 0;
        }
        ReleaseTupleDesc(shape);
        return found;
    }
    return false;
}

static void leave_frame(void *opened, Datum values, bool novalues, bool procedure)
{
    Frame *frame = opened;
    bool job = frame->job;
    uint32 outer;
    List *drop = NIL;
    List *made = frame->made;
    dlist_mutable_iter iter;
    ListCell *cell;

    pop(frame);
    outer = current != NULL ? current->id : 0;
    dlist_foreach_modify(iter, &made_portals)
    {
        MadePortal *portal = dlist_container(MadePortal, node, iter.cur);

        if (portal->frame != frame->id)
            continue;
        if (procedure && handed(portal->portal->name, values, novalues))
            portal->frame = outer;
        else if (!job)
            drop = lappend(drop, portal->portal);
    }
    orphan(frame);
    foreach (cell, drop)
    {
        Portal portal = lfirst(cell);

        if (!portal->portalPinned && portal->status != PORTAL_ACTIVE)
            PortalDrop(portal, false);
    }
    list_free(drop);
    drop_orphans();
    if (job)
        list_free_deep(made);
    else
        drop_made(made);
}

static void fail_frame(void *opened)
{
    Frame *frame = opened;

    pop(frame);
    list_free_deep(frame->made);
    orphan(frame);
}

/* --- where PostgreSQL names the state ------------------------------------------ */

/* A parameter's cursor name, as WHERE CURRENT OF reads it (executor/execCurrent.c). */
static char *cursor_parameter(ParamListInfo params, int id)
{
    ParamExternData *value;
    ParamExternData space;

    if (params == NULL || id <= 0 || id > params->numParams)
        return NULL;
    value = params->paramFetch != NULL ? params->paramFetch(params, id, false, &space) : &params->params[id - 1];
    if (value == NULL || value->isnull || value->ptype != REFCURSOROID)
        return NULL;
    return TextDatumGetCString(value->value);
}

static bool current_of_walker(PlanState *state, void *params)
{
    ListCell *cell;

    if (state == NULL)
        return false;
    if (IsA(state->plan, TidScan))
        foreach (cell, ((TidScan *) state->plan)->tidquals)
        {
            CurrentOfExpr *of = lfirst(cell);

            if (IsA(of, CurrentOfExpr))
                job_state_portal_named(of->cursor_name ? of->cursor_name
                                                       : cursor_parameter(params, of->cursor_param),
                                       "position on");
        }
    return planstate_tree_walker(state, current_of_walker, params);
}

static void start_query(QueryDesc *query, int eflags)
{
    Portal portal = ActivePortal;

    if (orphans != NIL)
        drop_orphans();
    if (next_start)
        next_start(query, eflags);
    else
        standard_ExecutorStart(query, eflags);
    if (current != NULL && portal != NULL && list_member_ptr(portal->stmts, query->plannedstmt) &&
        note_of(portal) == NULL)
        note_portal(portal);
    if ((query->operation == CMD_UPDATE || query->operation == CMD_DELETE) && other_code())
        (void) current_of_walker(query->planstate, query->params);
}

static bool check_range(List *range, bool report)
{
    ListCell *cell;

    if (other_code())
        foreach (cell, range)
        {
            RangeTblEntry *entry = lfirst(cell);

            if (entry->rtekind == RTE_RELATION)
                temp_named(RelationRelationId, entry->relid, get_rel_namespace(entry->relid), "use file");
        }
    return next_perms ? next_perms(range, report) : true;
}

static void object_access(ObjectAccessType access, Oid classId, Oid objectId, int subId, void *arg)
{
    if (next_access)
        next_access(access, classId, objectId, subId, arg);
    switch (access)
    {
        case OAT_FUNCTION_EXECUTE:
        {
            /* Asked once: every function of every expression a statement starts comes here. */
            bool other = other_user();

            if (other)
            {
                const JobStateFunction *entry = job_state_function(objectId);

                if (entry != NULL && entry->refused)
                    refuse(psprintf("call %s", format_procedure(objectId)), psprintf("it reads %s", entry->why));
            }
            if (other || in_other_call())
                temp_named(ProcedureRelationId, objectId, get_func_namespace(objectId), "call routine");
            break;
        }
        case OAT_POST_CREATE:
            if (current != NULL && subId == 0 && kept_in_schema(classId))
            {
                MemoryContext was = MemoryContextSwitchTo(TopMemoryContext);
                ObjectAddress *made = palloc(sizeof(ObjectAddress));

                made->classId = classId;
                made->objectId = objectId;
                made->objectSubId = 0;
                current->made = lappend(current->made, made);
                MemoryContextSwitchTo(was);
            }
            else if (classId == TriggerRelationId && other_code())
            {
                Oid table = trigger_table(objectId);

                if (OidIsValid(table))
                    temp_named(RelationRelationId, table, get_rel_namespace(table), "put a trigger on file");
            }
            break;
        case OAT_TRUNCATE:
            if (other_code())
                temp_named(RelationRelationId, objectId, get_rel_namespace(objectId), "truncate file");
            break;
        default:
            break;
    }
}

/* The statement a utility statement runs a prepared statement of (EXPLAIN's, CREATE TABLE AS's, analysed), or NULL. */
static const char *executes(Node *statement)
{
    if (IsA(statement, ExplainStmt))
        statement = ((ExplainStmt *) statement)->query;
    else if (IsA(statement, CreateTableAsStmt))
        statement = ((CreateTableAsStmt *) statement)->query;
    if (IsA(statement, Query) && ((Query *) statement)->commandType == CMD_UTILITY)
        statement = ((Query *) statement)->utilityStmt;
    return statement != NULL && IsA(statement, ExecuteStmt) ? ((ExecuteStmt *) statement)->name : NULL;
}

/* A utility statement of another user's code, judged before it runs. */
static void judge(Node *statement)
{
    const char *name;
    ListCell *cell;

    switch (nodeTag(statement))
    {
        case T_FetchStmt:
            job_state_portal_named(((FetchStmt *) statement)->portalname,
                                   ((FetchStmt *) statement)->ismove ? "MOVE" : "FETCH");
            return;
        case T_ClosePortalStmt:
            job_state_portal_named(((ClosePortalStmt *) statement)->portalname, "CLOSE");
            return;
        case T_DeallocateStmt:
            prepared_named(((DeallocateStmt *) statement)->name, "DEALLOCATE");
            return;
        case T_LockStmt:
            foreach (cell, ((LockStmt *) statement)->relations)
            {
                Oid table = RangeVarGetRelid((RangeVar *) lfirst(cell), NoLock, true);

                if (OidIsValid(table))
                    temp_named(RelationRelationId, table, get_rel_namespace(table), "lock file");
            }
            return;
        case T_DiscardStmt:
            refuse("DISCARD", "it ends the job's own cursors, statements and QTEMP");
            return;
        case T_VariableShowStmt:
            if (pg_strcasecmp(((VariableShowStmt *) statement)->name, "all") == 0)
                refuse("SHOW ALL", "the job's settings are its own");
            return;
        case T_ListenStmt:
            refuse(psprintf("LISTEN on channel %s", ((ListenStmt *) statement)->conditionname),
                   "the job would listen after the call");
            return;
        case T_UnlistenStmt:
            refuse(psprintf("UNLISTEN channel %s", ((UnlistenStmt *) statement)->conditionname
                                                       ? ((UnlistenStmt *) statement)->conditionname
                                                       : "*"),
                   "the channels the job listens on are its own");
            return;
        default:
            name = executes(statement);
            if (name != NULL)
                prepared_named(name, "EXECUTE");
            return;
    }
}

static void utility(PlannedStmt *pstmt, const char *queryString, bool readOnlyTree, ProcessUtilityContext context,
                    ParamListInfo params, QueryEnvironment *queryEnv, DestReceiver *dest, QueryCompletion *qc)
{
    Node *statement = pstmt->utilityStmt;

    if (orphans != NIL)
        drop_orphans();
    if (other_code())
        judge(statement);
    if (next_utility)
        next_utility(pstmt, queryString, readOnlyTree, context, params, queryEnv, dest, qc);
    else
        standard_ProcessUtility(pstmt, queryString, readOnlyTree, context, params, queryEnv, dest, qc);
    if (current != NULL && IsA(statement, PrepareStmt))
        note_prepared(((PrepareStmt *) statement)->name);
}

/* --- for the tests and the docs --------------------------------------------------- */

PG_FUNCTION_INFO_V1(db2_job_state_functions);

/* qsys.job_state_functions(): job_state_functions.h, each routine with whether it is refused and why. */
Datum db2_job_state_functions(PG_FUNCTION_ARGS)
{
    ReturnSetInfo *rsinfo = (ReturnSetInfo *) fcinfo->resultinfo;

    InitMaterializedSRF(fcinfo, 0);
    for (size_t i = 0; i < sizeof(job_state_functions) / sizeof(job_state_functions[0]); i++)
    {
        Datum values[3];
        bool nulls[3] = {false, false, false};

        values[0] = ObjectIdGetDatum(job_state_functions[i].routine);
        values[1] = BoolGetDatum(job_state_functions[i].refused);
        values[2] = CStringGetTextDatum(job_state_functions[i].why);
        tuplestore_putvalues(rsinfo->setResult, rsinfo->setDesc, values, nulls);
    }
    return (Datum) 0;
}

PG_FUNCTION_INFO_V1(db2_command_tags);

/* qsys.command_tags(): every kind of statement PostgreSQL's server knows, by its command tag and number. */
Datum db2_command_tags(PG_FUNCTION_ARGS)
{
    ReturnSetInfo *rsinfo = (ReturnSetInfo *) fcinfo->resultinfo;

    InitMaterializedSRF(fcinfo, 0);
    for (int tag = 0; tag < COMMAND_TAG_NEXTTAG; tag++)
    {
        Datum values[2];
        bool nulls[2] = {false, false};

        if (tag == CMDTAG_UNKNOWN)
            continue;
        values[0] = CStringGetTextDatum(GetCommandTagName((CommandTag) tag));
        values[1] = Int32GetDatum(tag);
        tuplestore_putvalues(rsinfo->setResult, rsinfo->setDesc, values, nulls);
    }
    return (Datum) 0;
}

void job_state_init(void)
{
    frames.user = InvalidOid;
    frames.enter = enter_frame;
    frames.leave = leave_frame;
    frames.fail = fail_frame;
    *find_rendezvous_variable(JOB_FRAMES) = &frames;
    RegisterXactCallback(transaction_ends, NULL);
    RegisterSubXactCallback(subtransaction_ends, NULL);
    next_start = ExecutorStart_hook;
    ExecutorStart_hook = start_query;
    next_perms = ExecutorCheckPerms_hook;
    ExecutorCheckPerms_hook = check_range;
    next_access = object_access_hook;
    object_access_hook = object_access;
    next_utility = ProcessUtility_hook;
    ProcessUtility_hook = utility;
}
