/*
 * What the dialect front end asks of the catalog before it runs a CALL
 * (devhost/frontend/resultsets.py): whether the procedure called returns
 * result sets, read from the system caches. A query of pg_proc that did the
 * same cost a job's first CALL some 2 ms of the server's planning, more than
 * the CALL itself.
 */
#include "postgres.h"

#include "access/htup_details.h"
#include "catalog/namespace.h"
#include "catalog/pg_proc.h"
#include "catalog/pg_type.h"
#include "executor/spi.h"
#include "fmgr.h"
#include "funcapi.h"
#include "lib/stringinfo.h"
#include "miscadmin.h"
#include "nodes/pg_list.h"
#include "utils/array.h"
#include "utils/builtins.h"
#include "utils/catcache.h"
#include "utils/guc.h"
#include "utils/portal.h"
#include "utils/syscache.h"
#include "utils/varlena.h"

/* Of a procedure that bears no mark: its body CALLs others (qsys.routine_src). */
#define CALLS_OTHERS (-3)

/*
 * The settings these functions read and set, and no other (their names are
 * frontend/resultsets.py's): a name given by the caller would let any user
 * read any setting, the superuser's own (data_directory, hba_file) included.
 * The mark a procedure that returns result sets bears (its SET clause), the
 * lists and the limit a procedure hands its caller (omb.handed.*), and what
 * the client's data source says of refcursors.
 */
#define MARK "omb.result_sets"
#define OPENED "omb.handed.opened_result_sets"
#define TO_CLIENT "omb.handed.client_result_sets"
#define PASSED "omb.handed.passed_result_sets"
#define LIMIT "omb.handed.result_set_limit"
#define REFCURSORS "omb.client_refcursors"

static int mark_value(HeapTuple tuple, const char *mark)
{
    bool isnull;
    Datum config = SysCacheGetAttr(PROCNAMEARGSNSP, tuple, Anum_pg_proc_proconfig, &isnull);
    Datum *items;
    bool *nulls;
    int count;
    int best = -1;
    size_t length = strlen(mark);

    if (isnull)
        return -1;
    deconstruct_array(DatumGetArrayTypeP(config), TEXTOID, -1, false, TYPALIGN_INT, &items, &nulls, &count);
    for (int i = 0; i < count; i++)
    {
        char *item;

        if (nulls[i])
            continue;
        item = TextDatumGetCString(items[i]);
        if (strncmp(item, mark, length) == 0 && item[length] == '=')
        {
            int value = atoi(item + length + 1);

            if (value > best)
                best = value;
        }
    }
    return best;
}

/* Whether the stand-in's copy of any of these routines' bodies CALLs another. */
static bool bodies_call(List *oids)
{
    Oid *elements = palloc(sizeof(Oid) * list_length(oids));
    Datum values[1];
    Oid types[1] = {OIDARRAYOID};
    int n = 0;
    bool calls;
    ListCell *cell;

    foreach (cell, oids)
        elements[n++] = lfirst_oid(cell);
    values[0] = PointerGetDatum(construct_array((Datum *) elements, n, OIDOID, sizeof(Oid), true, TYPALIGN_INT));
    if (SPI_connect() != SPI_OK_CONNECT)
        return false;
    calls = SPI_execute_with_args("SELECT 1 FROM qsys.routine_src r WHERE r.procoid OPERATOR(pg_catalog.=) ANY ($1) "
                                  "AND r.definition OPERATOR(pg_catalog.~*) '\\mCALL\\M' LIMIT 1",
                                  1, types, values, NULL, true, 1) == SPI_OK_SELECT &&
            SPI_processed > 0;
    SPI_finish();
    return calls;
}

PG_FUNCTION_INFO_V1(procedure_result_sets);

/*
 * qsys.procedure_result_sets(name): of the procedures the name finds (a
 * qualified name in its library, else in those of the path), the largest
 * value of the mark their SET clauses give; where none gives it,
 * -3 when a body of theirs CALLs another, else -1; NULL where the name finds
 * no procedure.
 */
Datum procedure_result_sets(PG_FUNCTION_ARGS)
{
    List *names = textToQualifiedNameList(PG_GETARG_TEXT_PP(0));
    const char *mark = MARK;
    char *schema;
    char *name;
    Oid library = InvalidOid;
    List *path = NIL;
    List *unmarked = NIL;
    CatCList *found;
    bool any = false;
    int best = -1;

    DeconstructQualifiedName(names, &schema, &name);
    if (schema)
    {
        library = get_namespace_oid(schema, true);
        if (!OidIsValid(library))
            PG_RETURN_NULL();
    }
    else
        path = fetch_search_path(false);
    found = SearchSysCacheList1(PROCNAMEARGSNSP, CStringGetDatum(name));
    for (int i = 0; i < found->n_members; i++)
    {
        HeapTuple tuple = &found->members[i]->tuple;
        Form_pg_proc proc = (Form_pg_proc) GETSTRUCT(tuple);
        int value;

        if (proc->prokind != PROKIND_PROCEDURE)
            continue;
        if (schema ? proc->pronamespace != library : !list_member_oid(path, proc->pronamespace))
            continue;
        any = true;
        value = mark_value(tuple, mark);
        if (value > best)
            best = value;
        if (value < 0)
            unmarked = lappend_oid(unmarked, proc->oid);
    }
    ReleaseSysCacheList(found);
    if (!any)
        PG_RETURN_NULL();
    if (best < 0 && unmarked != NIL && bodies_call(unmarked))
        PG_RETURN_INT32(CALLS_OTHERS);
    PG_RETURN_INT32(best);
}

/*
 * The bookkeeping of a procedure's result sets (devhost/frontend/resultsets.py
 * names the settings): what an OPEN of a returned cursor notes, and what the
 * front end reads after the CALL. Each was a few set_config and
 * current_setting calls in SQL, whose planning on a job's first CALL (the
 * catalog's caches cold, the names looked up along the routine's path) cost
 * more than the CALL's own work.
 */

/* A setting's value ("" where it has none), as current_setting(name, true) reads it. */
static const char *setting_value(const char *name)
{
    const char *value = GetConfigOption(name, true, true);

    return value ? value : "";
}

/* set_config(name, value, true): for the rest of the transaction (or the routine's level). */
static void set_local(const char *name, const char *value)
{
    (void) set_config_option(name, value, superuser() ? PGC_SUSET : PGC_USERSET, PGC_S_SESSION, GUC_ACTION_LOCAL,
                             true, 0, false);
}

/* Appends "item," to a list setting. */
static void append_item(const char *list, const char *item)
{
    StringInfoData value;

    initStringInfo(&value);
    appendStringInfoString(&value, setting_value(list));
    appendStringInfoString(&value, item);
    appendStringInfoChar(&value, ',');
    set_local(list, value.data);
    pfree(value.data);
}

PG_FUNCTION_INFO_V1(result_set_opened);

/*
 * qsys.result_set_opened(cursor, to_client): after the OPEN of a cursor the
 * procedure returns, the cursor's portal name added to the list OPENED (and
 * to TO_CLIENT: a cursor returned TO CLIENT), and the procedure's RESULT SETS
 * (its mark) noted as LIMIT.
 */
Datum result_set_opened(PG_FUNCTION_ARGS)
{
    char *cursor = text_to_cstring(PG_GETARG_TEXT_PP(0));

    append_item(OPENED, cursor);
    set_local(LIMIT, pstrdup(setting_value(MARK)));
    if (PG_GETARG_BOOL(1))
        append_item(TO_CLIENT, cursor);
    PG_RETURN_VOID();
}

/* Adds "name\1statement" (items split by \2) for each open cursor named in a list not yet added. */
static void add_open_cursors(StringInfo out, List **seen, const char *list)
{
    char *names = pstrdup(list);
    char *next = names;

    while (next != NULL)
    {
        char *name = next;
        char *end = strpbrk(next, ",|");
        Portal portal;
        ListCell *cell;
        bool known = false;

        if (end != NULL)
            *end = '\0';
        next = end ? end + 1 : NULL;
        if (name[0] == '\0')
            continue;
        foreach (cell, *seen)
            if (strcmp((const char *) lfirst(cell), name) == 0)
                known = true;
        if (known)
            continue;
        *seen = lappend(*seen, name);
        portal = GetPortalByName(name);
        /* As pg_cursor() lists them: the portals a statement may name. */
        if (!PortalIsValid(portal) || !portal->visible)
            continue;
        if (out->len > 0)
            appendStringInfoChar(out, '\2');
        appendStringInfo(out, "%s\1%s", name, portal->sourceText ? portal->sourceText : "");
    }
}

PG_FUNCTION_INFO_V1(result_set_lists);

/*
 * qsys.result_set_lists(): after a CALL, the lists of the cursors its procedure returns (opened, passed),
 * the open cursors among them with their queries (name \1 query, split by
 * \2), the procedure's noted RESULT SETS and whether the client reads
 * refcursors itself; the lists and the limit emptied for the next CALL.
 */
Datum result_set_lists(PG_FUNCTION_ARGS)
{
    static const char *const names[4] = {OPENED, TO_CLIENT, PASSED, LIMIT};
    char *values[5];
    bool nulls[5] = {false, false, false, false, false};
    StringInfoData cursors;
    List *seen = NIL;
    TupleDesc descriptor;
    const char *refcursors;

    refcursors = GetConfigOption(REFCURSORS, true, true);
    if (get_call_result_type(fcinfo, NULL, &descriptor) != TYPEFUNC_COMPOSITE)
        elog(ERROR, "qsys.result_set_lists must return a record");
    values[0] = pstrdup(setting_value(names[0]));
    values[1] = pstrdup(setting_value(names[2]));
    initStringInfo(&cursors);
    add_open_cursors(&cursors, &seen, values[0]);
    add_open_cursors(&cursors, &seen, values[1]);
    values[2] = cursors.data;
    values[3] = pstrdup(setting_value(names[3]));
    values[4] = refcursors ? pstrdup(refcursors) : NULL;
    nulls[4] = refcursors == NULL;
    for (int i = 0; i < 4; i++)
        set_local(names[i], "");
    {
        Datum datums[5];
        HeapTuple tuple;

        for (int i = 0; i < 5; i++)
            datums[i] = nulls[i] ? (Datum) 0 : CStringGetTextDatum(values[i]);
        tuple = heap_form_tuple(BlessTupleDesc(descriptor), datums, nulls);
        PG_RETURN_DATUM(HeapTupleGetDatum(tuple));
    }
}
