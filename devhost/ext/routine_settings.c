/*
 * A user's routine changes no setting of the job that calls it beyond its own
 * return, as a routine's SET SCHEMA and SET PATH end when it returns on the
 * host. PostgreSQL keeps a plain SET or set_config(..., false) made inside a
 * function after it returns, even one with SET clauses, so another user's
 * view, default or trigger could change the job that reads it (its DateStyle,
 * its path, standard_conforming_strings) for the rest of the job, and the
 * front end would have to give the job its settings back before every
 * statement. Loaded by shared_preload_libraries (devhost/start), this module
 * runs every call of a routine that a user owns in a GUC nest level of its
 * own and undoes it at the return, so nothing is restored per statement.
 *
 * The hook PostgreSQL gives (needs_fmgr_hook, fmgr_hook) comes in at
 * FHET_START after the routine's SET clauses are applied and at FHET_END
 * after their nest level has been closed, which folds a plain SET made inside
 * into the caller's level: too late. So at FHET_START the routine's own call
 * address in its cached FmgrInfo is replaced, once, by call_in_own_level,
 * which opens the nest level right around the routine's body and undoes it
 * before fmgr_security_definer closes its own. An error needs nothing: the
 * subtransaction's or transaction's abort undoes every level inside it.
 *
 * A procedure hands its caller two things through settings, as the host's
 * CALL hands them back: its return status (GET DIAGNOSTICS RETURN_STATUS) and
 * the result sets it leaves open. Those settings alone outlive a procedure's
 * call (a function's, never: a view, default or trigger calls functions only).
 * A global variable's value outlives any routine that sets it, as on the host.
 *
 * The stand-in's commands (QCMDEXC's DLTF, CPYF, ADDPFM, ...) run with the
 * superuser's rights and judge those of the user they act for themselves. In
 * a user's routine that user is the one whose rights the routine has (its
 * owner's, as every user routine runs), not the job's: another user's
 * routine, reached through a view the job reads, must not delete the job
 * user's files. qsys.rights_user() tells it: the innermost user's routine's
 * user, or the job's outside any.
 *
 * What a routine may set at all is a list (routine_settable.h): while a
 * user's routine runs, every other setting a user may set is held as a
 * superuser's, so that PostgreSQL itself refuses it to the routine however it
 * sets it (SET, set_config, a DO block, a routine it calls and that one's SET
 * clause), and the stand-in's own routines, which run as the superuser, set
 * theirs. Undoing a setting at the routine's return comes too late for some:
 * exit_on_error, set by another user's view, made its own caught error end
 * the job that read it. (A routine's own SET clause is applied before the
 * hook comes in: ddl_guards.c refuses one outside the list when the routine
 * is made or changed.)
 *
 * A call of a routine that runs as another user than the innermost call's
 * opens a frame of its own (job_frames.h), which job_state.c keeps what the
 * call makes in and ends it with: another user's code names nothing of the
 * job's run-time state, and leaves nothing in it.
 */
#include "postgres.h"

#include "catalog/pg_language.h"
#include "catalog/pg_proc.h"
#include "fmgr.h"
#include "funcapi.h"
#include "miscadmin.h"
#include "catalog/pg_type.h"
#include "nodes/makefuncs.h"
#include "nodes/parsenodes.h"
#include "nodes/pg_list.h"
#include "nodes/value.h"
#include "parser/parse_func.h"
#include "utils/builtins.h"
#include "utils/guc.h"
#include "utils/guc_tables.h"
#include "utils/lsyscache.h"
#include "utils/memutils.h"
#include "utils/syscache.h"
#include "utils/tuplestore.h"

#include "job_frames.h"
#include "routine_settable.h"

PG_MODULE_MAGIC;

void _PG_init(void);

/*
 * What the front end's procedures hand their caller: every setting named with
 * this prefix (frontend.resultsets.HANDED: the cursors a procedure returns,
 * the bookkeeping of them, its return status), so that a new one needs no
 * word here.
 */
#define HANDED_PREFIX "omb.handed."

/* The hook's word on a routine, kept in fmgr_security_definer's cache. */
typedef struct RoutineCall
{
    PGFunction body;
    bool procedure;
    bool outvalues; /* a procedure's OUT values, a row */
    bool identity;  /* its body keeps an identity level (sysibm.db2_identity_enter) */
} RoutineCall;

#define NOT_A_USERS ((Datum) 1)

static needs_fmgr_hook_type next_needs_hook = NULL;
static fmgr_hook_type next_hook = NULL;
/* job_state.c's frames (its rendezvous). */
static JobFrames **job_frames = NULL;
/* The routine FHET_START has just readied: fmgr_security_definer invokes it next. */
static RoutineCall *pending = NULL;
/* The user whose rights the innermost user's routine now running has; none outside any. */
static Oid routine_user = InvalidOid;

/*
 * A routine a user made: not PostgreSQL's own, not the stand-in's (its owner
 * is a superuser), whose own settings work is the job's business as a
 * top-level statement's is. The stand-in's SQL functions stay inlined.
 */
static bool users_routine(Oid fn_oid, bool *procedure, bool *outvalues, bool *identity)
{
    HeapTuple tuple;
    Form_pg_proc proc;
    bool users;

    if (fn_oid < FirstNormalObjectId)
        return false;
    tuple = SearchSysCache1(PROCOID, ObjectIdGetDatum(fn_oid));
    if (!HeapTupleIsValid(tuple))
        return false;
    proc = (Form_pg_proc) GETSTRUCT(tuple);
    users = proc->prolang != ClanguageId && proc->prolang != INTERNALlanguageId && !superuser_arg(proc->proowner);
    if (procedure)
        *procedure = proc->prokind == PROKIND_PROCEDURE;
    if (outvalues)
        *outvalues = proc->prokind == PROKIND_PROCEDURE && proc->prorettype == RECORDOID;
    if (identity && users)
    {
        bool isnull;
        Datum source = SysCacheGetAttr(PROCOID, tuple, Anum_pg_proc_prosrc, &isnull);

        *identity = !isnull && strstr(TextDatumGetCString(source), "sysibm.db2_identity_enter()") != NULL;
    }
    ReleaseSysCache(tuple);
    return users;
}

static bool needs_own_level(Oid fn_oid)
{
    if (next_needs_hook && (*next_needs_hook)(fn_oid))
        return true;
    return users_routine(fn_oid, NULL, NULL, NULL);
}

/*
 * A setting the routine hands back: for a procedure, those above; for any
 * routine, a global variable's value (qsys.gv_*, sql/58-variables.sql), which
 * is the job's, as on the host, wherever a SET VARIABLE ran: only the
 * variable's own function knows the setting's name.
 */
static bool hands_back(const char *name, bool procedure)
{
    if (strncmp(name, "qsys.gv_", 8) == 0)
        return true;
    return procedure && strncmp(name, HANDED_PREFIX, strlen(HANDED_PREFIX)) == 0;
}

/* The stand-in's IDENTITY_VAL_LOCAL of the job now, noted (sql/13-identity.sql). */
static void note_identity(void)
{
    static Oid current = InvalidOid;
    static Oid leave = InvalidOid;
    FmgrInfo current_info, leave_info;
    LOCAL_FCINFO(ask, 0);
    LOCAL_FCINFO(tell, 1);
    Datum value;

    if (!OidIsValid(current))
    {
        Oid numeric = NUMERICOID;

        current = LookupFuncName(list_make2(makeString("sysibm"), makeString("identity_val_local")), 0, NULL, false);
        leave = LookupFuncName(list_make2(makeString("sysibm"), makeString("db2_identity_leave")), 1, &numeric, false);
    }
    fmgr_info(current, &current_info);
    InitFunctionCallInfoData(*ask, &current_info, 0, InvalidOid, NULL, NULL);
    value = FunctionCallInvoke(ask);
    fmgr_info(leave, &leave_info);
    InitFunctionCallInfoData(*tell, &leave_info, 1, InvalidOid, NULL, NULL);
    tell->args[0].value = value;
    tell->args[0].isnull = ask->isnull;
    (void) FunctionCallInvoke(tell);
}

/*
 * The settings held from users' routines: those any user may set that the
 * list leaves out, drawn again when PostgreSQL knows a setting more (a
 * placeholder made, a module loaded). Held while routine_depth > 0.
 */
static struct config_generic **held = NULL;
static int held_count = 0;
static int held_drawn_from = -1;
static int routine_depth = 0;

static void hold_settings(void)
{
    int count = GetNumConfigOptions();

    if (count != held_drawn_from)
    {
        struct config_generic **all = get_guc_variables();

        if (held != NULL)
            pfree(held);
        held = MemoryContextAlloc(TopMemoryContext, sizeof(struct config_generic *) * count);
        held_count = 0;
        for (int i = 0; i < count; i++)
            if (all[i]->context == PGC_USERSET && routine_settable_entry(all[i]->name) == NULL)
                held[held_count++] = all[i];
        held_drawn_from = count;
    }
    for (int i = 0; i < held_count; i++)
        held[i]->context = PGC_SUSET;
}

static void release_settings(void)
{
    for (int i = 0; i < held_count; i++)
        held[i]->context = PGC_USERSET;
}

/*
 * The settings held while code runs as a user's routine: the routine's call
 * here, and a fetch of a cursor another user's routine opened, which runs
 * as that routine (cursor_rights.c, through the rendezvous below).
 */
static void enter_routine(void)
{
    if (routine_depth++ == 0)
        hold_settings();
}

static void leave_routine(void)
{
    if (--routine_depth == 0)
        release_settings();
}

static const struct
{
    void (*enter)(void);
    void (*leave)(void);
} routine_hold = {enter_routine, leave_routine};

typedef struct HandedSetting
{
    char *name;
    char *value;
    bool local;
} HandedSetting;

static Datum call_in_own_level(PG_FUNCTION_ARGS)
{
    RoutineCall *call = pending;
    HandedSetting *handed = NULL;
    int handed_count = 0;
    int level;
    Datum volatile result = (Datum) 0;
    Oid outer_user = routine_user;
    JobFrames *frames = *job_frames;
    void *volatile frame = NULL;

    pending = NULL;
    if (call == NULL)
        elog(ERROR, "routine_settings: a routine was called outside its start");
    /*
     * A routine at an identity level of its own gives its caller's value back
     * through the setting its caller sees: noted before the level opens, it is
     * what the level's end leaves (the routine's own noting is undone with it).
     */
    if (call->identity)
        note_identity();
    level = NewGUCNestLevel();
    routine_user = GetUserId();
    if (frames != NULL && routine_user != frames->user)
        frame = frames->enter(routine_user);
    enter_routine();
    PG_TRY();
    {
        result = call->body(fcinfo);
    }
    PG_CATCH();
    {
        routine_user = outer_user;
        leave_routine();
        if (frame != NULL)
            frames->fail(frame);
        PG_RE_THROW();
    }
    PG_END_TRY();
    routine_user = outer_user;
    leave_routine();
    {
        struct config_generic **all = get_guc_variables();
        int count = GetNumConfigOptions();

        for (int i = 0; i < count; i++)
        {
            struct config_generic *setting = all[i];
            const char *value;

            if (setting->stack == NULL || setting->stack->nest_level < level ||
                !hands_back(setting->name, call->procedure))
                continue;
            value = GetConfigOption(setting->name, true, false);
            if (value == NULL)
                continue;
            if (handed == NULL)
                handed = palloc(sizeof(HandedSetting) * count);
            handed[handed_count].name = pstrdup(setting->name);
            handed[handed_count].value = pstrdup(value);
            handed[handed_count].local =
                setting->stack->state == GUC_LOCAL || setting->stack->state == GUC_SET_LOCAL;
            handed_count++;
        }
    }
    AtEOXact_GUC(false, level);
    for (int i = 0; i < handed_count; i++)
        (void) set_config_option(handed[i].name, handed[i].value, superuser() ? PGC_SUSET : PGC_USERSET,
                                 PGC_S_SESSION, handed[i].local ? GUC_ACTION_LOCAL : GUC_ACTION_SET, true, 0, false);
    /* What the call made goes now, but a procedure's result sets, which its caller's lists now name. */
    if (frame != NULL)
        frames->leave(frame, result, !call->outvalues || fcinfo->isnull, call->procedure);
    return result;
}

static void routine_event(FmgrHookEventType event, FmgrInfo *flinfo, Datum *private)
{
    if (next_hook)
        (*next_hook)(event, flinfo, private);
    if (event != FHET_START)
        return;
    if (*private == (Datum) 0)
    {
        bool procedure = false;
        bool outvalues = false;
        bool identity = false;

        if (!users_routine(flinfo->fn_oid, &procedure, &outvalues, &identity) ||
            flinfo->fn_addr == call_in_own_level)
            *private = NOT_A_USERS;
        else
        {
            RoutineCall *call = MemoryContextAlloc(flinfo->fn_mcxt, sizeof(RoutineCall));

            call->body = flinfo->fn_addr;
            call->procedure = procedure;
            call->outvalues = outvalues;
            call->identity = identity;
            flinfo->fn_addr = call_in_own_level;
            *private = PointerGetDatum(call);
        }
    }
    if (*private != NOT_A_USERS)
        pending = (RoutineCall *) DatumGetPointer(*private);
}

PG_FUNCTION_INFO_V1(db2_rights_user);

/* The user whose rights the calling code has: see the head of this file. */
Datum db2_rights_user(PG_FUNCTION_ARGS)
{
    Oid user = OidIsValid(routine_user) ? routine_user : GetSessionUserId();

    PG_RETURN_DATUM(DirectFunctionCall1(namein, CStringGetDatum(GetUserNameFromId(user, false))));
}

PG_FUNCTION_INFO_V1(db2_routine_settable);

/* qsys.routine_settable(): the list of what a routine may set, for the tests and the docs. */
Datum db2_routine_settable(PG_FUNCTION_ARGS)
{
    ReturnSetInfo *rsinfo = (ReturnSetInfo *) fcinfo->resultinfo;

    InitMaterializedSRF(fcinfo, 0);
    for (size_t i = 0; i < sizeof(routine_settable) / sizeof(routine_settable[0]); i++)
    {
        Datum values[3];
        bool nulls[3] = {false, false, false};

        values[0] = CStringGetTextDatum(routine_settable[i].name);
        values[1] = BoolGetDatum(routine_settable[i].prefix);
        values[2] = CStringGetTextDatum(routine_settable[i].why);
        tuplestore_putvalues(rsinfo->setResult, rsinfo->setDesc, values, nulls);
    }
    return (Datum) 0;
}

void _PG_init(void)
{
    next_needs_hook = needs_fmgr_hook;
    next_hook = fmgr_hook;
    needs_fmgr_hook = needs_own_level;
    fmgr_hook = routine_event;
    job_frames = (JobFrames **) find_rendezvous_variable(JOB_FRAMES);
    /* A fetch of a routine's cursor acts for the routine's user too (cursor_rights.c), and sets what it may. */
    *find_rendezvous_variable("omb.routine_user") = &routine_user;
    *find_rendezvous_variable("omb.routine_hold") = (void *) &routine_hold;
}

