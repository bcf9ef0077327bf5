/*
 * What the dialect front end asks of the catalog before it runs a CALL
 * (devhost/dialect_resultsets.py): whether the procedure called returns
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
#include "nodes/pg_list.h"
#include "utils/array.h"
#include "utils/builtins.h"
#include "utils/catcache.h"
#include "utils/syscache.h"
#include "utils/varlena.h"

/* Of a procedure that bears no mark: its body CALLs others (qsys.routine_src). */
#define CALLS_OTHERS (-3)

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
 * qsys.procedure_result_sets(name, mark): of the procedures the name finds (a
 * qualified name in its library, else in those of the path), the largest
 * value of the setting `mark` their SET clauses give; where none gives it,
 * -3 when a body of theirs CALLs another, else -1; NULL where the name finds
 * no procedure.
 */
Datum procedure_result_sets(PG_FUNCTION_ARGS)
{
    List *names = textToQualifiedNameList(PG_GETARG_TEXT_PP(0));
    char *mark = text_to_cstring(PG_GETARG_TEXT_PP(1));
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
