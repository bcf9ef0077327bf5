/*
 * The owner-rights guard's everyday case, for the end of a CREATE FUNCTION
 * or CREATE PROCEDURE (ddl_guards.c): a user's new SQL or PL/pgSQL routine
 * that runs with its caller's rights and names no path of its own is given
 * its owner's rights and the command's path, and that path is kept as the
 * catalog gives it, as qsys.guard_owner_rights (sql/10-base.sql) gives them
 * through qsys.give_owner_rights. That guard, in PL/pgSQL, with the helper it
 * calls and the path it works out, cost a CREATE FUNCTION more than the
 * command itself.
 *
 * Only that case is done here, and only when every routine of the command is
 * that case; anything else (a routine that keeps its caller's rights, one
 * with a path of its own, one of another owner, a path naming "$user", no
 * library on the path to keep) is left to the guard, which judges it as it
 * always has.
 */
#include "postgres.h"

#include "access/htup_details.h"
#include "access/table.h"
#include "catalog/indexing.h"
#include "catalog/namespace.h"
#include "catalog/pg_class.h"
#include "catalog/pg_collation.h"
#include "catalog/pg_proc.h"
#include "catalog/pg_type.h"
#include "executor/spi.h"
#include "fmgr.h"
#include "lib/stringinfo.h"
#include "miscadmin.h"
#include "utils/acl.h"
#include "utils/array.h"
#include "utils/builtins.h"
#include "utils/fmgrprotos.h"
#include "utils/guc.h"
#include "utils/lsyscache.h"
#include "utils/rel.h"
#include "utils/syscache.h"

#include "ddl_guards.h"

/*
 * Whether the path names the job's temporary schema as one of its elements
 * (a comma, blanks, pg_temp, blanks, a comma or the end).
 */
static bool path_names_pg_temp(const char *path)
{
    const char *p = path;

    for (;;) {
        const char *end = strchr(p, ',');
        const char *stop = end ? end : p + strlen(p);

        while (p < stop && isspace((unsigned char)*p))
            p++;
        while (stop > p && isspace((unsigned char)stop[-1]))
            stop--;
        if (stop - p == 7 && strncmp(p, "pg_temp", 7) == 0)
            return true;
        if (!end)
            return false;
        p = end + 1;
    }
}

/*
 * The path a routine takes: the command's, with the job's temporary schema
 * last where the path does not name it.
 */
static char *routine_path(const char *caller_path)
{
    const char *c;

    if (path_names_pg_temp(caller_path))
        return pstrdup(caller_path);
    for (c = caller_path; *c == ' '; c++)
        ;
    if (*c == '\0')
        return pstrdup("pg_temp");
    return psprintf("%s, pg_temp", caller_path);
}

static bool all_of(const char *s, const char *set)
{
    for (; *s; s++)
        if (strchr(set, *s) == NULL)
            return false;
    return true;
}

/*
 * CURRENT PATH as qsys.host_path gives it: the libraries of the path in their
 * first order, each in the host's case and delimited, the system's and
 * temporary schemas left out; NULL when none is left.
 */
static char *host_path(void)
{
    List *schemas = fetch_search_path(false);
    List *seen = NIL;
    StringInfoData out;
    ListCell *cell;

    initStringInfo(&out);
    foreach (cell, schemas) {
        char *name = get_namespace_name(lfirst_oid(cell));
        char *host;

        if (name == NULL || list_member(seen, makeString(name)))
            continue;
        seen = lappend(seen, makeString(name));
        if (strcmp(name, "pg_catalog") == 0 || strcmp(name, "pg_temp") == 0 || strcmp(name, "qtemp") == 0
            || strcmp(name, "information_schema") == 0 || strncmp(name, "pg_temp_", 8) == 0
            || strncmp(name, "pg_toast_temp_", 14) == 0)
            continue;
        host = pstrdup(name);
        if (!(host[0] == '\0' || (host[0] >= '0' && host[0] <= '9'))) {
            if (all_of(host, "abcdefghijklmnopqrstuvwxyz0123456789_$#@"))
                for (char *h = host; *h; h++)
                    *h = pg_ascii_toupper((unsigned char)*h);
            else if (all_of(host, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$#@"))
                for (char *h = host; *h; h++)
                    *h = pg_ascii_tolower((unsigned char)*h);
        }
        if (out.len > 0)
            appendStringInfoChar(&out, ',');
        appendStringInfoChar(&out, '"');
        for (char *h = host; *h; h++) {
            if (*h == '"')
                appendStringInfoChar(&out, '"');
            appendStringInfoChar(&out, *h);
        }
        appendStringInfoChar(&out, '"');
    }
    return out.len > 0 ? out.data : NULL;
}

static Oid relation_owner(Oid rel)
{
    HeapTuple tuple = SearchSysCache1(RELOID, ObjectIdGetDatum(rel));
    Oid owner;

    if (!HeapTupleIsValid(tuple))
        elog(ERROR, "qsys.routine_paths is missing");
    owner = ((Form_pg_class)GETSTRUCT(tuple))->relowner;
    ReleaseSysCache(tuple);
    return owner;
}

/* Whether a routine's setting holds the entry. */
static bool config_has(HeapTuple proc, const char *entry)
{
    bool isnull;
    Datum config = SysCacheGetAttr(PROCOID, proc, Anum_pg_proc_proconfig, &isnull);
    Datum *items;
    bool *nulls;
    int n;
    bool found = false;

    if (isnull)
        return false;
    deconstruct_array(DatumGetArrayTypeP(config), TEXTOID, -1, false, TYPALIGN_INT, &items, &nulls, &n);
    for (int i = 0; !found && i < n; i++)
        found = !nulls[i] && strcmp(TextDatumGetCString(items[i]), entry) == 0;
    return found;
}

/*
 * Whether the routine is the guard's everyday case: a user's SQL or PL/pgSQL
 * routine outside the temporary schemas, of an owner whose rights the user
 * has, that runs with its caller's rights, is not made to keep them (SET
 * OPTION USRPRF = *USER) and is no procedure that ends its own transaction.
 */
static bool keeps_callers_rights(HeapTuple tuple)
{
    Form_pg_proc p = (Form_pg_proc)GETSTRUCT(tuple);
    bool isnull;
    Datum src;

    if (config_has(tuple, "qsys.usrprf=*USER"))
        return true;
    if (p->prokind != PROKIND_PROCEDURE)
        return false;
    src = SysCacheGetAttr(PROCOID, tuple, Anum_pg_proc_prosrc, &isnull);
    return !isnull
        && DatumGetBool(DirectFunctionCall2Coll(
            texticregexeq, C_COLLATION_OID, src, CStringGetTextDatum("\\m(commit|rollback)\\M")));
}

bool routine_keeps_callers_rights(Oid routine)
{
    HeapTuple tuple = SearchSysCache1(PROCOID, ObjectIdGetDatum(routine));
    bool keeps;

    if (!HeapTupleIsValid(tuple))
        return false;
    keeps = keeps_callers_rights(tuple);
    ReleaseSysCache(tuple);
    return keeps;
}

static bool everyday_routine(Oid routine)
{
    HeapTuple tuple = SearchSysCache1(PROCOID, ObjectIdGetDatum(routine));
    bool everyday;

    if (!HeapTupleIsValid(tuple))
        return false;
    {
        Form_pg_proc p = (Form_pg_proc)GETSTRUCT(tuple);
        char *lang = get_language_name(p->prolang, true);
        char *nsp = get_namespace_name(p->pronamespace);

        everyday = !p->prosecdef && !superuser_arg(p->proowner) && lang != NULL
            && (strcmp(lang, "sql") == 0 || strcmp(lang, "plpgsql") == 0) && nsp != NULL
            && strncmp(nsp, "pg_temp_", 8) != 0 && (has_privs_of_role(GetUserId(), p->proowner) || superuser())
            && !keeps_callers_rights(tuple);
    }
    ReleaseSysCache(tuple);
    return everyday;
}

/*
 * Gives the routine its owner's rights and the path (what ALTER FUNCTION ...
 * SECURITY DEFINER SET search_path would make of it, written into its row as
 * qsys.give_owner_rights writes it) and keeps its SQL path.
 */
static void give_owner_rights(Oid routine, const char *path, const char *sql_path)
{
    static SPIPlanPtr keep = NULL;
    Relation rel = table_open(ProcedureRelationId, RowExclusiveLock);
    HeapTuple old = SearchSysCacheCopy1(PROCOID, ObjectIdGetDatum(routine));
    Form_pg_proc p = (Form_pg_proc)GETSTRUCT(old);
    Datum values[Natts_pg_proc];
    bool nulls[Natts_pg_proc];
    bool replace[Natts_pg_proc];
    bool isnull;
    Datum config = heap_getattr(old, Anum_pg_proc_proconfig, RelationGetDescr(rel), &isnull);
    Datum *items = NULL;
    int n = 0;
    int kept = 0;
    Datum *entries;
    ArrayType *newconfig;
    HeapTuple tuple;
    Oid owner = p->proowner;
    Oid paths;
    Oid save_user;
    int save_context;

    if (!isnull)
        deconstruct_array(DatumGetArrayTypeP(config), TEXTOID, -1, false, TYPALIGN_INT, &items, NULL, &n);
    entries = palloc(sizeof(Datum) * (n + 1));
    for (int i = 0; i < n; i++)
        if (strncmp(TextDatumGetCString(items[i]), "search_path=", 12) != 0)
            entries[kept++] = items[i];
    entries[kept++] = CStringGetTextDatum(psprintf("search_path=%s", path));
    newconfig = construct_array(entries, kept, TEXTOID, -1, false, TYPALIGN_INT);

    memset(replace, false, sizeof(replace));
    memset(nulls, false, sizeof(nulls));
    values[Anum_pg_proc_prosecdef - 1] = BoolGetDatum(true);
    replace[Anum_pg_proc_prosecdef - 1] = true;
    values[Anum_pg_proc_proconfig - 1] = PointerGetDatum(newconfig);
    replace[Anum_pg_proc_proconfig - 1] = true;
    tuple = heap_modify_tuple(old, RelationGetDescr(rel), values, nulls, replace);
    CatalogTupleUpdate(rel, &tuple->t_self, tuple);
    table_close(rel, RowExclusiveLock);
    CommandCounterIncrement();

    /* The row of qsys.routine_paths, written with the rights of the table's owner. */
    paths = get_relname_relid("routine_paths", get_namespace_oid("qsys", false));
    GetUserIdAndSecContext(&save_user, &save_context);
    SetUserIdAndSecContext(relation_owner(paths), save_context | SECURITY_LOCAL_USERID_CHANGE);
    PG_TRY();
    {
        Oid types[4] = { OIDOID, TEXTARRAYOID, OIDOID, TEXTOID };
        Datum args[4];
        char argnulls[4] = { ' ', ' ', ' ', ' ' };

        SPI_connect();
        if (keep == NULL) {
            SPIPlanPtr plan = SPI_prepare(
                "INSERT INTO qsys.routine_paths AS t (procoid, config, owner, sql_path) VALUES ($1, $2, $3, $4) "
                "ON CONFLICT (procoid) DO UPDATE SET config = EXCLUDED.config, owner = EXCLUDED.owner, "
                "sql_path = EXCLUDED.sql_path",
                4, types);

            if (plan == NULL)
                elog(ERROR, "routine_paths: %s", SPI_result_code_string(SPI_result));
            SPI_keepplan(plan);
            keep = plan;
        }
        args[0] = ObjectIdGetDatum(routine);
        args[1] = PointerGetDatum(newconfig);
        args[2] = ObjectIdGetDatum(owner);
        args[3] = CStringGetTextDatum(sql_path);
        if (SPI_execute_plan(keep, args, argnulls, false, 0) != SPI_OK_INSERT)
            elog(ERROR, "routine_paths: the row of routine %u was not written", routine);
        SPI_finish();
    }
    PG_FINALLY();
    {
        SetUserIdAndSecContext(save_user, save_context);
    }
    PG_END_TRY();
}

bool owner_rights_everyday(const Oid *routines, int count)
{
    const char *caller_path = GetConfigOption("search_path", false, false);
    char *path;
    char *sql_path;

    if (count == 0 || caller_path == NULL || strstr(caller_path, "$user") != NULL)
        return false;
    for (int i = 0; i < count; i++)
        if (!everyday_routine(routines[i]))
            return false;
    sql_path = host_path();
    if (sql_path == NULL)
        return false;
    path = routine_path(caller_path);
    for (int i = 0; i < count; i++)
        give_owner_rights(routines[i], path, sql_path);
    return true;
}
