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
 */
#include "postgres.h"

#include "catalog/pg_language.h"
#include "catalog/pg_proc.h"
#include "fmgr.h"
#include "miscadmin.h"
#include "catalog/pg_type.h"
#include "nodes/makefuncs.h"
#include "nodes/pg_list.h"
#include "nodes/value.h"
#include "parser/parse_func.h"
#include "utils/builtins.h"
#include "utils/guc.h"
#include "utils/guc_tables.h"
#include "utils/lsyscache.h"
#include "utils/memutils.h"
#include "utils/syscache.h"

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
    bool identity; /* its body keeps an identity level (sysibm.db2_identity_enter) */
} RoutineCall;

#define NOT_A_USERS ((Datum) 1)

static needs_fmgr_hook_type next_needs_hook = NULL;
static fmgr_hook_type next_hook = NULL;
/* The routine FHET_START has just readied: fmgr_security_definer invokes it next. */
static RoutineCall *pending = NULL;
/* The user whose rights the innermost user's routine now running has; none outside any. */
static Oid routine_user = InvalidOid;

/*
 * A routine a user made: not PostgreSQL's own, not the stand-in's (its owner
 * is a superuser), whose own settings work is the job's business as a
 * top-level statement's is. The stand-in's SQL functions stay inlined.
 */
static bool users_routine(Oid fn_oid, bool *procedure, bool *identity)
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
    return users_routine(fn_oid, NULL, NULL);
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
    PG_TRY();
    {
        result = call->body(fcinfo);
    }
    PG_FINALLY();
    {
        routine_user = outer_user;
    }
    PG_END_TRY();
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
        bool identity = false;

        if (!users_routine(flinfo->fn_oid, &procedure, &identity) || flinfo->fn_addr == call_in_own_level)
            *private = NOT_A_USERS;
        else
        {
            RoutineCall *call = MemoryContextAlloc(flinfo->fn_mcxt, sizeof(RoutineCall));

            call->body = flinfo->fn_addr;
            call->procedure = procedure;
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

void _PG_init(void)
{
    next_needs_hook = needs_fmgr_hook;
    next_hook = fmgr_hook;
    needs_fmgr_hook = needs_own_level;
    fmgr_hook = routine_event;
    /* A fetch of a routine's cursor acts for the routine's user too (cursor_rights.c). */
    *find_rendezvous_variable("omb.routine_user") = &routine_user;
}
