/*
 * The one event trigger at the end of every DDL command (sql/10-base.sql):
 * it reads the command's list once and runs, in their order, the name guard,
 * the owner-rights guard, the object-reach guard and the DDL bookkeeping
 * (each a PL/pgSQL function of QSYS that keeps its rule), each only where
 * the command can concern it. Every one of them, run as an event trigger of
 * its own, paid its call and a read of the list after every command of every
 * user, and the name and reach guards a walk of the catalog besides, which
 * made a plain CREATE TABLE cost half again as much.
 *
 * What is decided here only ever skips a guard: where the catalog shows at
 * once that the guard would find nothing (no name of the command's objects
 * is one of the system's; no object the command made holds an expression or
 * runs a routine), else the guard runs and judges as it always has, its
 * refusal included. A guard not yet made (the scripts that load the
 * stand-in make them one by one) is not run.
 */
#include "postgres.h"

#include "access/genam.h"
#include "access/htup_details.h"
#include "access/skey.h"
#include "access/table.h"
#include "catalog/indexing.h"
#include "catalog/namespace.h"
#include "catalog/pg_aggregate.h"
#include "catalog/pg_attrdef.h"
#include "catalog/pg_cast.h"
#include "catalog/pg_class.h"
#include "catalog/pg_collation.h"
#include "catalog/pg_constraint.h"
#include "catalog/pg_conversion.h"
#include "catalog/pg_depend.h"
#include "catalog/pg_index.h"
#include "catalog/pg_namespace.h"
#include "catalog/pg_operator.h"
#include "catalog/pg_partitioned_table.h"
#include "catalog/pg_policy.h"
#include "catalog/pg_proc.h"
#include "catalog/pg_rewrite.h"
#include "catalog/pg_statistic_ext.h"
#include "catalog/pg_trigger.h"
#include "catalog/pg_ts_config.h"
#include "catalog/pg_ts_dict.h"
#include "catalog/pg_type.h"
#include "commands/event_trigger.h"
#include "executor/tuptable.h"
#include "fmgr.h"
#include "funcapi.h"
#include "miscadmin.h"
#include "nodes/execnodes.h"
#include "nodes/makefuncs.h"
#include "nodes/pg_list.h"
#include "nodes/value.h"
#include "parser/parse_func.h"
#include "tcop/deparse_utility.h"
#include "utils/aclchk_internal.h"
#include "utils/array.h"
#include "utils/builtins.h"
#include "utils/catcache.h"
#include "utils/fmgroids.h"
#include "utils/fmgrprotos.h"
#include "utils/lsyscache.h"
#include "utils/regproc.h"
#include "utils/rel.h"
#include "utils/syscache.h"
#include "utils/tuplestore.h"

#include "ddl_guards.h"
#include "routine_settable.h"

PG_FUNCTION_INFO_V1(ddl_command_end_guards);

typedef struct DdlObject
{
    Oid classid;
    Oid objid;
} DdlObject;

typedef struct DdlObjects
{
    DdlObject *items;
    int count;
    int size;
} DdlObjects;

static bool objects_have(const DdlObjects *set, Oid classid, Oid objid)
{
    for (int i = 0; i < set->count; i++)
        if (set->items[i].classid == classid && set->items[i].objid == objid)
            return true;
    return false;
}

static void objects_add(DdlObjects *set, Oid classid, Oid objid)
{
    if (objects_have(set, classid, objid))
        return;
    if (set->count == set->size) {
        set->size = set->size ? set->size * 2 : 16;
        set->items
            = set->items ? repalloc(set->items, sizeof(DdlObject) * set->size) : palloc(sizeof(DdlObject) * set->size);
    }
    set->items[set->count].classid = classid;
    set->items[set->count].objid = objid;
    set->count++;
}

/*
 * The routines a GRANT or REVOKE names (ddl_commands.c reads them alike for
 * the owner-rights guard): none for any other command or kind of object.
 */
static List *granted_routines(CollectedCommand *cmd)
{
    List *out = NIL;

    if (cmd->type == SCT_Grant && cmd->d.grant.istmt != NULL
        && (cmd->d.grant.istmt->objtype == OBJECT_FUNCTION || cmd->d.grant.istmt->objtype == OBJECT_PROCEDURE
            || cmd->d.grant.istmt->objtype == OBJECT_ROUTINE)) {
        ListCell *cell;

        foreach (cell, cmd->d.grant.istmt->objects)
            out = lappend_oid(out, lfirst_oid(cell));
    }
    return out;
}

/*
 * The objects of the command's list (those that have an address), as
 * pg_event_trigger_ddl_commands() gives them to the guards.
 */
static DdlObjects command_objects(List **granted)
{
    DdlObjects set = { NULL, 0, 0 };
    FmgrInfo flinfo;
    ReturnSetInfo rsinfo;
    LOCAL_FCINFO(call, 0);
    TupleTableSlot *slot;

    fmgr_info(F_PG_EVENT_TRIGGER_DDL_COMMANDS, &flinfo);
    memset(&rsinfo, 0, sizeof(rsinfo));
    rsinfo.type = T_ReturnSetInfo;
    rsinfo.econtext = CreateStandaloneExprContext();
    rsinfo.allowedModes = (int)SFRM_Materialize;
    rsinfo.returnMode = SFRM_Materialize;
    InitFunctionCallInfoData(*call, &flinfo, 0, InvalidOid, NULL, (Node *)&rsinfo);
    (void)FunctionCallInvoke(call);
    if (rsinfo.setResult != NULL) {
        slot = MakeSingleTupleTableSlot(rsinfo.setDesc, &TTSOpsMinimalTuple);
        while (tuplestore_gettupleslot(rsinfo.setResult, true, false, slot)) {
            bool classnull;
            bool objnull;
            Datum classid = slot_getattr(slot, 1, &classnull);
            Datum objid = slot_getattr(slot, 2, &objnull);

            bool commandnull;
            Datum command = slot_getattr(slot, 9, &commandnull);

            if (!classnull && !objnull)
                objects_add(&set, DatumGetObjectId(classid), DatumGetObjectId(objid));
            if (!commandnull)
                *granted = list_concat(*granted, granted_routines((CollectedCommand *)DatumGetPointer(command)));
        }
        ExecDropSingleTupleTableSlot(slot);
        tuplestore_end(rsinfo.setResult);
    }
    FreeExprContext(rsinfo.econtext, true);
    return set;
}

bool catalog_has(Oid catalog, Oid index, AttrNumber column, Oid key, RowTest test, void *arg)
{
    return catalog_has_as(NULL, catalog, index, column, key, test, arg);
}

bool catalog_has_as(Snapshot snapshot, Oid catalog, Oid index, AttrNumber column, Oid key, RowTest test, void *arg)
{
    Relation rel = table_open(catalog, AccessShareLock);
    ScanKeyData skey;
    SysScanDesc scan;
    HeapTuple tuple;
    bool found = false;

    ScanKeyInit(&skey, column, BTEqualStrategyNumber, F_OIDEQ, ObjectIdGetDatum(key));
    scan = systable_beginscan(rel, index, true, snapshot, 1, &skey);
    while (!found && HeapTupleIsValid(tuple = systable_getnext(scan)))
        found = test == NULL || test(tuple, RelationGetDescr(rel), arg);
    systable_endscan(scan);
    table_close(rel, AccessShareLock);
    return found;
}

/* The objects that depend on the set's implicitly or automatically, as qsys.ddl_objects() adds them. */
static bool implied_dependency(HeapTuple tuple, TupleDesc desc, void *arg)
{
    Form_pg_depend dep = (Form_pg_depend)GETSTRUCT(tuple);
    DdlObjects *set = (DdlObjects *)arg;

    if (dep->deptype == DEPENDENCY_INTERNAL || dep->deptype == DEPENDENCY_AUTO)
        objects_add(set, dep->classid, dep->objid);
    return false;
}

static void add_implied(DdlObjects *set)
{
    for (int i = 0; i < set->count; i++) {
        Relation rel = table_open(DependRelationId, AccessShareLock);
        ScanKeyData skey[2];
        SysScanDesc scan;
        HeapTuple tuple;

        ScanKeyInit(&skey[0], Anum_pg_depend_refclassid, BTEqualStrategyNumber, F_OIDEQ,
            ObjectIdGetDatum(set->items[i].classid));
        ScanKeyInit(
            &skey[1], Anum_pg_depend_refobjid, BTEqualStrategyNumber, F_OIDEQ, ObjectIdGetDatum(set->items[i].objid));
        scan = systable_beginscan(rel, DependReferenceIndexId, true, NULL, 2, skey);
        while (HeapTupleIsValid(tuple = systable_getnext(scan)))
            (void)implied_dependency(tuple, RelationGetDescr(rel), set);
        systable_endscan(scan);
        table_close(rel, AccessShareLock);
    }
}

/*
 * A schema whose objects the name guard judges no further: the system's (a
 * superuser's, other than the toast and temporary schemas) and a temporary
 * one.
 */
static bool schema_unjudged(Oid nsp)
{
    HeapTuple tuple = SearchSysCache1(NAMESPACEOID, ObjectIdGetDatum(nsp));
    bool unjudged;

    if (!HeapTupleIsValid(tuple))
        return false;
    {
        Form_pg_namespace n = (Form_pg_namespace)GETSTRUCT(tuple);
        const char *name = NameStr(n->nspname);
        bool toast_or_temp = strncmp(name, "pg_toast", 8) == 0 || strncmp(name, "pg_temp", 7) == 0;

        unjudged = (superuser_arg(n->nspowner) && !toast_or_temp) || strncmp(name, "pg_temp_", 8) == 0;
    }
    ReleaseSysCache(tuple);
    return unjudged;
}

static bool schema_is_system(Oid nsp)
{
    HeapTuple tuple = SearchSysCache1(NAMESPACEOID, ObjectIdGetDatum(nsp));
    bool system;

    if (!HeapTupleIsValid(tuple))
        return false;
    {
        Form_pg_namespace n = (Form_pg_namespace)GETSTRUCT(tuple);
        const char *name = NameStr(n->nspname);

        system = superuser_arg(n->nspowner) && strncmp(name, "pg_toast", 8) != 0 && strncmp(name, "pg_temp", 7) != 0;
    }
    ReleaseSysCache(tuple);
    return system;
}

/* Whether a routine of a system schema other than `self` has the name. */
static bool system_routine_named(const char *name, Oid self)
{
    CatCList *list = SearchSysCacheList1(PROCNAMEARGSNSP, CStringGetDatum(name));
    bool found = false;

    for (int i = 0; !found && i < list->n_members; i++) {
        Form_pg_proc p = (Form_pg_proc)GETSTRUCT(&list->members[i]->tuple);

        found = p->oid != self && schema_is_system(p->pronamespace);
    }
    ReleaseSysCacheList(list);
    return found;
}

/* Whether the name is one of DB2 for i's built-ins (qsys.db2_builtin_names). */
static bool db2_builtin_named(const char *name)
{
    Oid table = get_relname_relid("db2_builtin_names", get_namespace_oid("qsys", false));
    Relation rel;
    Oid index;
    NameData key;
    ScanKeyData skey;
    SysScanDesc scan;
    bool found;

    if (!OidIsValid(table))
        return true;
    rel = table_open(table, AccessShareLock);
    namestrcpy(&key, name);
    ScanKeyInit(&skey, 1, BTEqualStrategyNumber, F_NAMEEQ, NameGetDatum(&key));
    index = RelationGetPrimaryKeyIndex(rel);
    scan = systable_beginscan(rel, index, OidIsValid(index), NULL, 1, &skey);
    found = HeapTupleIsValid(systable_getnext(scan));
    systable_endscan(scan);
    table_close(rel, AccessShareLock);
    return found;
}

/*
 * Whether the routine's name is plainly none of the system's: its name, and
 * the name in lower case (of ASCII letters alone: any other character leaves
 * it to the guard), name no routine of a system schema and no DB2 built-in.
 */
static bool routine_name_free(Oid routine)
{
    HeapTuple tuple = SearchSysCache1(PROCOID, ObjectIdGetDatum(routine));
    bool free_name = true;

    if (!HeapTupleIsValid(tuple))
        return true;
    {
        Form_pg_proc p = (Form_pg_proc)GETSTRUCT(tuple);
        const char *name = NameStr(p->proname);
        char lower[NAMEDATALEN];
        int i;

        if (!schema_unjudged(p->pronamespace)) {
            for (i = 0; name[i] != '\0'; i++) {
                if ((unsigned char)name[i] >= 0x80)
                    break;
                lower[i] = pg_ascii_tolower((unsigned char)name[i]);
            }
            lower[i] = '\0';
            free_name = name[i] == '\0' && !system_routine_named(name, p->oid) && !system_routine_named(lower, p->oid)
                && !db2_builtin_named(lower);
        }
    }
    ReleaseSysCache(tuple);
    return free_name;
}

/*
 * Whether the name guard would find nothing among what the command made or
 * changed: only files, routines and types whose names are plainly none of
 * the system's (a type other than a table's own row type or an array type,
 * and any operator, collation, conversion or text search object, is left to
 * the guard).
 */
static bool names_plainly_free(const DdlObjects *made)
{
    DdlObjects set = { NULL, 0, 0 };

    for (int i = 0; i < made->count; i++)
        objects_add(&set, made->items[i].classid, made->items[i].objid);
    add_implied(&set);
    for (int i = 0; i < set.count; i++) {
        Oid classid = set.items[i].classid;
        Oid objid = set.items[i].objid;

        if (classid == ProcedureRelationId) {
            if (!routine_name_free(objid))
                return false;
        } else if (classid == TypeRelationId) {
            HeapTuple tuple = SearchSysCache1(TYPEOID, ObjectIdGetDatum(objid));
            bool plain = true;

            if (HeapTupleIsValid(tuple)) {
                Form_pg_type t = (Form_pg_type)GETSTRUCT(tuple);

                plain = t->typcategory == TYPCATEGORY_ARRAY
                    || (OidIsValid(t->typrelid) && get_rel_relkind(t->typrelid) != RELKIND_COMPOSITE_TYPE)
                    || schema_unjudged(t->typnamespace);
                ReleaseSysCache(tuple);
            }
            if (!plain)
                return false;
        } else if (classid == RelationRelationId) {
            HeapTuple tuple = SearchSysCache1(RELOID, ObjectIdGetDatum(objid));
            bool plain = true;

            if (HeapTupleIsValid(tuple)) {
                Form_pg_class c = (Form_pg_class)GETSTRUCT(tuple);

                plain = c->relkind == RELKIND_INDEX || c->relkind == RELKIND_PARTITIONED_INDEX
                    || c->relkind == RELKIND_TOASTVALUE || c->relkind == RELKIND_COMPOSITE_TYPE
                    || schema_unjudged(c->relnamespace)
                    || !OidIsValid(get_relname_relid(NameStr(c->relname), PG_CATALOG_NAMESPACE));
                ReleaseSysCache(tuple);
            }
            if (!plain)
                return false;
        } else if (classid == OperatorRelationId || classid == CollationRelationId || classid == ConversionRelationId
            || classid == TSConfigRelationId || classid == TSDictionaryRelationId) {
            return false;
        }
    }
    return true;
}

static bool column_set(HeapTuple tuple, TupleDesc desc, void *arg)
{
    return !heap_attisnull(tuple, *(AttrNumber *)arg, desc);
}

static bool user_trigger(HeapTuple tuple, TupleDesc desc, void *arg)
{
    return !((Form_pg_trigger)GETSTRUCT(tuple))->tgisinternal;
}

static bool index_expressions(HeapTuple tuple, TupleDesc desc, void *arg)
{
    return !heap_attisnull(tuple, Anum_pg_index_indexprs, desc) || !heap_attisnull(tuple, Anum_pg_index_indpred, desc);
}

/*
 * Whether a relation holds nothing the reach guard reads: no column default
 * or generated column, no CHECK, rule or view, user trigger, row policy,
 * index expression or predicate, statistics over expressions, nor partition
 * key expression.
 */
static bool relation_plain(Oid rel)
{
    AttrNumber conbin = Anum_pg_constraint_conbin;
    AttrNumber stxexprs = Anum_pg_statistic_ext_stxexprs;
    AttrNumber partexprs = Anum_pg_partitioned_table_partexprs;

    return !catalog_has(AttrDefaultRelationId, AttrDefaultIndexId, Anum_pg_attrdef_adrelid, rel, NULL, NULL)
        && !catalog_has(ConstraintRelationId, ConstraintRelidTypidNameIndexId, Anum_pg_constraint_conrelid, rel,
            column_set, &conbin)
        && !catalog_has(RewriteRelationId, RewriteRelRulenameIndexId, Anum_pg_rewrite_ev_class, rel, NULL, NULL)
        && !catalog_has(TriggerRelationId, TriggerRelidNameIndexId, Anum_pg_trigger_tgrelid, rel, user_trigger, NULL)
        && !catalog_has(PolicyRelationId, PolicyPolrelidPolnameIndexId, Anum_pg_policy_polrelid, rel, NULL, NULL)
        && !catalog_has(IndexRelationId, IndexIndrelidIndexId, Anum_pg_index_indrelid, rel, index_expressions, NULL)
        && !catalog_has(StatisticExtRelationId, StatisticExtRelidIndexId, Anum_pg_statistic_ext_stxrelid, rel,
            column_set, &stxexprs)
        && !catalog_has(PartitionedRelationId, PartitionedRelidIndexId, Anum_pg_partitioned_table_partrelid, rel,
            column_set, &partexprs);
}

static bool normal_dependency(HeapTuple tuple, TupleDesc desc, void *arg)
{
    return ((Form_pg_depend)GETSTRUCT(tuple))->deptype == DEPENDENCY_NORMAL;
}

/*
 * Whether the reach guard would find nothing to judge in what the command
 * made or changed: tables, views, indexes and the rest that hold no
 * expression, plain routines that run as their owner, and types that are
 * neither a domain nor a range. Anything else (an ALTER TYPE or ALTER DOMAIN,
 * an aggregate, a routine with argument defaults or one running with its
 * caller's rights that objects already call, an operator, a cast, a rule, a
 * trigger, a policy, a domain, a range type's functions) is left to the
 * guard.
 */
static bool reach_plainly_nothing(const char *tag, const DdlObjects *made)
{
    if (strcmp(tag, "ALTER TYPE") == 0 || strcmp(tag, "ALTER DOMAIN") == 0)
        return false;
    for (int i = 0; i < made->count; i++) {
        Oid classid = made->items[i].classid;
        Oid objid = made->items[i].objid;

        if (classid == RelationRelationId) {
            Oid rel = objid;
            HeapTuple tuple = SearchSysCache1(INDEXRELID, ObjectIdGetDatum(objid));

            if (HeapTupleIsValid(tuple)) {
                rel = ((Form_pg_index)GETSTRUCT(tuple))->indrelid;
                ReleaseSysCache(tuple);
            }
            if (!relation_plain(rel))
                return false;
        } else if (classid == ConstraintRelationId) {
            HeapTuple tuple = SearchSysCache1(CONSTROID, ObjectIdGetDatum(objid));
            Oid rel = InvalidOid;

            if (HeapTupleIsValid(tuple)) {
                rel = ((Form_pg_constraint)GETSTRUCT(tuple))->conrelid;
                ReleaseSysCache(tuple);
                if (!OidIsValid(rel) || !relation_plain(rel))
                    return false;
            }
        } else if (classid == TypeRelationId) {
            char typtype = get_typtype(objid);

            if (typtype == TYPTYPE_DOMAIN || typtype == TYPTYPE_RANGE)
                return false;
        } else if (classid == ProcedureRelationId) {
            HeapTuple tuple = SearchSysCache1(PROCOID, ObjectIdGetDatum(objid));

            if (HeapTupleIsValid(tuple)) {
                Form_pg_proc p = (Form_pg_proc)GETSTRUCT(tuple);
                bool plain
                    = p->prokind != PROKIND_AGGREGATE && heap_attisnull(tuple, Anum_pg_proc_proargdefaults, NULL);
                bool definer = p->prosecdef;

                ReleaseSysCache(tuple);
                if (!plain)
                    return false;
                if (!definer) {
                    Relation rel = table_open(DependRelationId, AccessShareLock);
                    ScanKeyData skey[2];
                    SysScanDesc scan;
                    HeapTuple dep;
                    bool called = false;

                    ScanKeyInit(&skey[0], Anum_pg_depend_refclassid, BTEqualStrategyNumber, F_OIDEQ,
                        ObjectIdGetDatum(ProcedureRelationId));
                    ScanKeyInit(
                        &skey[1], Anum_pg_depend_refobjid, BTEqualStrategyNumber, F_OIDEQ, ObjectIdGetDatum(objid));
                    scan = systable_beginscan(rel, DependReferenceIndexId, true, NULL, 2, skey);
                    while (!called && HeapTupleIsValid(dep = systable_getnext(scan)))
                        called = normal_dependency(dep, RelationGetDescr(rel), NULL);
                    systable_endscan(scan);
                    table_close(rel, AccessShareLock);
                    if (called)
                        return false;
                }
            }
        } else if (classid == PolicyRelationId || classid == RewriteRelationId || classid == TriggerRelationId
            || classid == AttrDefaultRelationId || classid == StatisticExtRelationId || classid == OperatorRelationId
            || classid == CastRelationId) {
            return false;
        }
    }
    return true;
}

static bool tag_in(const char *tag, const char *const *tags)
{
    for (; *tags != NULL; tags++)
        if (strcmp(tag, *tags) == 0)
            return true;
    return false;
}

/* Runs the QSYS event trigger function `name` for this event, if it is made yet. */
static void run_guard(const char *name, FunctionCallInfo outer)
{
    Oid fn = LookupFuncName(list_make2(makeString("qsys"), makeString(pstrdup(name))), 0, NULL, true);
    FmgrInfo flinfo;
    LOCAL_FCINFO(call, 0);

    if (!OidIsValid(fn))
        return;
    fmgr_info(fn, &flinfo);
    InitFunctionCallInfoData(*call, &flinfo, 0, InvalidOid, outer->context, NULL);
    (void)FunctionCallInvoke(call);
}

/* The commands the name guard never judges: they make, rename and move nothing it judges. */
static const char *const names_unjudged[]
    = { "COMMENT", "GRANT", "REVOKE", "SECURITY LABEL", "ALTER DEFAULT PRIVILEGES", "CREATE INDEX", NULL };
/* The commands that make, change or grant routines. */
static const char *const owner_rights_tags[]
    = { "CREATE FUNCTION", "CREATE PROCEDURE", "ALTER FUNCTION", "ALTER PROCEDURE", "ALTER ROUTINE", "GRANT", "REVOKE",
          "CREATE SCHEMA", "CREATE EXTENSION", "ALTER EXTENSION", NULL };
/* The commands that make or change an expression, an object's routine or owner, or a routine objects call. */
static const char *const reach_tags[] = { "CREATE TABLE", "CREATE TABLE AS", "SELECT INTO", "ALTER TABLE",
    "CREATE VIEW", "ALTER VIEW", "CREATE MATERIALIZED VIEW", "ALTER MATERIALIZED VIEW", "CREATE INDEX", "ALTER INDEX",
    "CREATE RULE", "CREATE TRIGGER", "CREATE POLICY", "ALTER POLICY", "CREATE DOMAIN", "ALTER DOMAIN", "CREATE TYPE",
    "ALTER TYPE", "CREATE OPERATOR", "ALTER OPERATOR", "CREATE CAST", "CREATE AGGREGATE", "ALTER AGGREGATE",
    "CREATE FUNCTION", "ALTER FUNCTION", "CREATE PROCEDURE", "ALTER PROCEDURE", "CREATE ROUTINE", "ALTER ROUTINE",
    "CREATE STATISTICS", "ALTER STATISTICS", "CREATE FOREIGN TABLE", "ALTER FOREIGN TABLE", NULL };

/*
 * A CREATE FUNCTION or PROCEDURE whose routines are the owner-rights guard's
 * everyday case: given their owner's rights here (owner_rights.c).
 */
static bool routines_made_plainly(const char *tag, const DdlObjects *made)
{
    Oid *routines;
    int n = 0;

    if (strcmp(tag, "CREATE FUNCTION") != 0 && strcmp(tag, "CREATE PROCEDURE") != 0)
        return false;
    routines = palloc(sizeof(Oid) * (made->count + 1));
    for (int i = 0; i < made->count; i++)
        if (made->items[i].classid == ProcedureRelationId)
            routines[n++] = made->items[i].objid;
    return owner_rights_everyday(routines, n);
}

/*
 * A GRANT or REVOKE that the owner-rights guard would leave as it is: it
 * names no routine that keeps its caller's rights (whose EXECUTE the guard
 * takes back from everyone else), and makes none. A GRANT on a table names
 * no routine at all.
 */
static bool grant_changes_nothing(const char *tag, const DdlObjects *made, List *granted)
{
    ListCell *cell;

    if (strcmp(tag, "GRANT") != 0 && strcmp(tag, "REVOKE") != 0)
        return false;
    for (int i = 0; i < made->count; i++)
        if (made->items[i].classid == ProcedureRelationId)
            return false;
    foreach (cell, granted)
        if (routine_keeps_callers_rights(lfirst_oid(cell)))
            return false;
    return true;
}

/*
 * A user's routine the command made or changed sets in its SET clause only
 * what a routine may set (routine_settable.h): the clause is applied before
 * routine_settings.c holds the rest from the routine, so it is judged here,
 * when the routine is made or changed.
 */
static void check_routine_settings(const DdlObjects *made)
{
    for (int i = 0; i < made->count; i++) {
        HeapTuple tuple;
        Datum config;
        bool isnull;
        Datum *items;
        int n;

        if (made->items[i].classid != ProcedureRelationId)
            continue;
        tuple = SearchSysCache1(PROCOID, ObjectIdGetDatum(made->items[i].objid));
        if (!HeapTupleIsValid(tuple))
            continue;
        config = SysCacheGetAttr(PROCOID, tuple, Anum_pg_proc_proconfig, &isnull);
        if (!isnull && !superuser_arg(((Form_pg_proc)GETSTRUCT(tuple))->proowner)) {
            deconstruct_array(DatumGetArrayTypeP(config), TEXTOID, -1, false, TYPALIGN_INT, &items, NULL, &n);
            for (int k = 0; k < n; k++) {
                char *entry = TextDatumGetCString(items[k]);
                char *eq = strchr(entry, '=');

                if (eq != NULL)
                    *eq = '\0';
                if (routine_settable_entry(entry) == NULL)
                    ereport(ERROR,
                        (errcode(ERRCODE_INSUFFICIENT_PRIVILEGE),
                            errmsg("SQL0552 Not authorized to set %s in routine %s of user profile %s: a routine sets "
                                   "only the job's attributes the host's routines set (its path, global variables, "
                                   "CHGJOB's wait, SET TRANSACTION).",
                                entry, format_procedure(made->items[i].objid),
                                GetUserNameFromId(((Form_pg_proc)GETSTRUCT(tuple))->proowner, false))));
            }
        }
        ReleaseSysCache(tuple);
    }
}

Datum ddl_command_end_guards(PG_FUNCTION_ARGS)
{
    EventTriggerData *trigger;
    const char *tag;
    DdlObjects made;
    List *granted = NIL;

    if (!CALLED_AS_EVENT_TRIGGER(fcinfo))
        ereport(ERROR,
            (errcode(ERRCODE_INSUFFICIENT_PRIVILEGE),
                errmsg("SQL0551 Not authorized to object DDL_COMMAND_END_GUARDS in QSYS type *SRVPGM.")));
    trigger = (EventTriggerData *)fcinfo->context;
    tag = GetCommandTagName(trigger->tag);
    made = command_objects(&granted);
    if (!tag_in(tag, names_unjudged))
        for (int i = 0; i < made.count; i++)
            refuse_deferrable(made.items[i].classid, made.items[i].objid);
    if (tag_in(tag, owner_rights_tags))
        check_routine_settings(&made);
    if (!tag_in(tag, names_unjudged) && !superuser() && !names_plainly_free(&made))
        run_guard("guard_object_names", fcinfo);
    if (tag_in(tag, owner_rights_tags) && !routines_made_plainly(tag, &made)
        && !grant_changes_nothing(tag, &made, granted))
        run_guard("guard_owner_rights", fcinfo);
    if (tag_in(tag, reach_tags) && !reach_plainly_nothing(tag, &made))
        run_guard("guard_object_reach", fcinfo);
    run_guard("note_ddl", fcinfo);
    PG_RETURN_VOID();
}
