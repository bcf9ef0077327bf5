/*
 * DB2 for i's built-in functions that this host does not keep, refused in the
 * host's words as each statement is analysed, and the built-ins whose
 * arguments no SQL function takes. The list is sql/10-builtins.sql's
 * qsys.db2_builtin_names: an entry whose `how` is 'refused' names a function
 * (or a QSYS2 view) a statement may not reach, whatever schema holds the
 * routine the statement's name found: SYSIBM's stand-in for a name
 * PostgreSQL lacks (sql/61-not-kept.sql makes one of every refused name, so
 * that every call of it is found), or PostgreSQL's own of that name
 * (XMLCOMMENT, XMLAGG, XMLVALIDATE). Refused at analysis, not when a row
 * reaches it: a statement over no rows, a view, a routine's SQL body and a
 * CALL are refused alike, with
 *   SQL0104 Token NAME was not valid. This host does not keep the built-in
 *   function NAME: reason.
 * (SQLSTATE 42601, as the front end's other refusals of forms this host does
 * not keep). No user holds a routine of such a name (qsys.guard_object_names),
 * so the name alone decides.
 */
#include "postgres.h"

#include "access/genam.h"
#include "access/htup_details.h"
#include "access/table.h"
#include "catalog/namespace.h"
#include "catalog/pg_class.h"
#include "catalog/pg_proc.h"
#include "catalog/pg_type.h"
#include "common/cryptohash.h"
#include "fmgr.h"
#include "funcapi.h"
#include "lib/stringinfo.h"
#include "nodes/nodeFuncs.h"
#include "nodes/parsenodes.h"
#include "parser/analyze.h"
#include "utils/builtins.h"
#include "utils/hsearch.h"
#include "utils/lsyscache.h"
#include "utils/memutils.h"
#include "utils/rel.h"
#include "utils/syscache.h"

#include "job_oid_table.h"
#include "library_init.h"

PG_FUNCTION_INFO_V1(db2_not_kept);
PG_FUNCTION_INFO_V1(db2_concat_any);
PG_FUNCTION_INFO_V1(db2_hash);

/* A refused entry of the list: its kind, library and the reason its refusal gives. */
typedef struct
{
    NameData name;
    char kind[16];
    char library[16];
    char *reason;
} RefusedName;

/* Whether a function or relation (by oid) is a refused entry's. */
typedef struct
{
    Oid oid;
    RefusedName *entry;
} KnownObject;

static post_parse_analyze_hook_type next_post_parse_analyze_hook = NULL;
static HTAB *refused_names = NULL;
static HTAB *known_objects = NULL;

static char *column_text(HeapTuple tuple, TupleDesc desc, const char *column)
{
    bool isnull;
    int i;

    for (i = 0; i < desc->natts; i++) {
        Form_pg_attribute a = TupleDescAttr(desc, i);

        if (!a->attisdropped && strcmp(NameStr(a->attname), column) == 0) {
            Datum d = heap_getattr(tuple, i + 1, desc, &isnull);

            if (isnull)
                return NULL;
            return a->atttypid == NAMEOID ? pstrdup(NameStr(*DatumGetName(d))) : TextDatumGetCString(d);
        }
    }
    return NULL;
}

/*
 * The refused entries of the list, read once a job (the list is the
 * stand-in's own and changes with no statement of a user's); none while the
 * list is not there yet or still empty (the script that makes it).
 */
static HTAB *refused(void)
{
    Oid qsys, table;
    Relation rel;
    SysScanDesc scan;
    HeapTuple tuple;
    HASHCTL ctl;
    HTAB *names;
    long rows = 0;
    MemoryContext old;

    if (refused_names != NULL)
        return refused_names;
    qsys = get_namespace_oid("qsys", true);
    table = OidIsValid(qsys) ? get_relname_relid("db2_builtin_names", qsys) : InvalidOid;
    if (!OidIsValid(table))
        return NULL;
    memset(&ctl, 0, sizeof ctl);
    ctl.keysize = NAMEDATALEN;
    ctl.entrysize = sizeof(RefusedName);
    ctl.hcxt = TopMemoryContext;
    names = hash_create("refused built-ins", 128, &ctl, HASH_ELEM | HASH_STRINGS | HASH_CONTEXT);
    old = MemoryContextSwitchTo(TopMemoryContext);
    rel = table_open(table, AccessShareLock);
    scan = systable_beginscan(rel, InvalidOid, false, NULL, 0, NULL);
    while (HeapTupleIsValid(tuple = systable_getnext(scan))) {
        TupleDesc desc = RelationGetDescr(rel);
        char *how = column_text(tuple, desc, "how");
        char *name = column_text(tuple, desc, "name");

        rows++;
        if (how != NULL && name != NULL && strcmp(how, "refused") == 0) {
            RefusedName *entry = (RefusedName *) hash_search(names, name, HASH_ENTER, NULL);
            char *kind = column_text(tuple, desc, "kind");
            char *library = column_text(tuple, desc, "library");
            char *reason = column_text(tuple, desc, "reason");

            strlcpy(entry->kind, kind ? kind : "scalar", sizeof entry->kind);
            strlcpy(entry->library, library ? library : "SYSIBM", sizeof entry->library);
            entry->reason = reason ? reason : pstrdup("");
        }
    }
    systable_endscan(scan);
    table_close(rel, AccessShareLock);
    MemoryContextSwitchTo(old);
    if (rows == 0) {
        hash_destroy(names);
        return NULL;
    }
    refused_names = names;
    return refused_names;
}

static RefusedName *refused_name(const char *name)
{
    HTAB *names = refused();
    char key[NAMEDATALEN];
    int i;

    if (names == NULL)
        return NULL;
    memset(key, 0, sizeof key);
    for (i = 0; name[i] != '\0' && i < NAMEDATALEN - 1; i++)
        key[i] = pg_ascii_tolower((unsigned char) name[i]);
    return (RefusedName *) hash_search(names, key, HASH_FIND, NULL);
}

/* The refused entry a function or relation is, or NULL; decided once a job for each. */
static RefusedName *refused_object(Oid oid, bool relation)
{
    KnownObject *known;
    bool found;

    if (refused() == NULL)
        return NULL;
    /* A function's and a relation's oids never meet: both come from the one oid counter. */
    known = (KnownObject *) job_oid_entry(&known_objects, "refused objects", 256, sizeof(KnownObject), oid, true,
                                          &found);
    if (!found) {
        char *name = relation ? get_rel_name(oid) : get_func_name(oid);

        known->entry = NULL;
        if (name != NULL && (!relation || get_rel_namespace(oid) == get_namespace_oid("qsys2", true)))
            known->entry = refused_name(name);
    }
    return known->entry;
}

static void refuse(RefusedName *entry)
{
    const char *what = strcmp(entry->kind, "aggregate") == 0 ? "the aggregate function"
        : strcmp(entry->kind, "table") == 0                  ? "the table function"
        : strcmp(entry->kind, "procedure") == 0              ? "the procedure"
        : strcmp(entry->kind, "view") == 0                   ? "the view"
                                                             : "the built-in function";
    char upper[NAMEDATALEN];
    int i;

    for (i = 0; NameStr(entry->name)[i] != '\0' && i < NAMEDATALEN - 1; i++)
        upper[i] = pg_ascii_toupper((unsigned char) NameStr(entry->name)[i]);
    upper[i] = '\0';
    ereport(ERROR,
        (errcode(ERRCODE_SYNTAX_ERROR),
            errmsg("SQL0104 Token %s was not valid. This host does not keep %s %s%s%s: %s.", upper, what,
                strcmp(entry->library, "SYSIBM") == 0 ? "" : entry->library,
                strcmp(entry->library, "SYSIBM") == 0 ? "" : ".", upper, entry->reason)));
}

static bool refused_walker(Node *node, void *context)
{
    RefusedName *entry = NULL;

    if (node == NULL)
        return false;
    if (IsA(node, Query)) {
        Query *query = (Query *) node;

        if (query->utilityStmt && IsA(query->utilityStmt, CallStmt)) {
            CallStmt *call = (CallStmt *) query->utilityStmt;

            return call->funcexpr != NULL && refused_walker((Node *) call->funcexpr, context);
        }
        return query_tree_walker(query, refused_walker, context, QTW_EXAMINE_RTES_BEFORE);
    }
    if (IsA(node, RangeTblEntry)) {
        RangeTblEntry *rte = (RangeTblEntry *) node;

        if (rte->rtekind == RTE_RELATION && (entry = refused_object(rte->relid, true)) != NULL)
            refuse(entry);
        return false;
    }
    if (IsA(node, FuncExpr))
        entry = refused_object(((FuncExpr *) node)->funcid, false);
    else if (IsA(node, Aggref))
        entry = refused_object(((Aggref *) node)->aggfnoid, false);
    else if (IsA(node, WindowFunc))
        entry = refused_object(((WindowFunc *) node)->winfnoid, false);
    if (entry != NULL)
        refuse(entry);
    return expression_tree_walker(node, refused_walker, context);
}

/* A statement's query, and the query inside a cursor's declaration, CREATE TABLE AS and EXPLAIN. */
static void refuse_not_kept(ParseState *pstate, Query *query, JumbleState *jstate)
{
    Node *inner = NULL;

    if (next_post_parse_analyze_hook)
        next_post_parse_analyze_hook(pstate, query, jstate);
    if (query->commandType == CMD_UTILITY && query->utilityStmt != NULL) {
        Node *u = query->utilityStmt;

        if (IsA(u, DeclareCursorStmt))
            inner = ((DeclareCursorStmt *) u)->query;
        else if (IsA(u, CreateTableAsStmt))
            inner = ((CreateTableAsStmt *) u)->query;
        else if (IsA(u, ExplainStmt))
            inner = ((ExplainStmt *) u)->query;
        if (inner != NULL && IsA(inner, Query)) {
            refused_walker(inner, NULL);
            return;
        }
    }
    refused_walker((Node *) query, NULL);
}

void not_kept_init(void)
{
    next_post_parse_analyze_hook = post_parse_analyze_hook;
    post_parse_analyze_hook = refuse_not_kept;
}

/*
 * The body of SYSIBM's stand-in for a refused name: reached only where no
 * statement was analysed (a call PostgreSQL makes itself), and refused alike.
 */
Datum db2_not_kept(PG_FUNCTION_ARGS)
{
    char *name = get_func_name(fcinfo->flinfo->fn_oid);
    RefusedName *entry = name ? refused_name(name) : NULL;

    if (entry != NULL)
        refuse(entry);
    ereport(ERROR, (errcode(ERRCODE_SYNTAX_ERROR), errmsg("SQL0104 Token %s was not valid.", name ? name : "*N")));
    PG_RETURN_NULL();
}

/*
 * CONCAT(a, b) of values that are not both strings: each value's text (a
 * number's, a date's, a CHAR's with its blanks), joined; NULL where either
 * is, as the host's CONCAT and || give it (PostgreSQL's concat skips NULLs).
 * CONCAT takes two arguments on the host.
 */
Datum db2_concat_any(PG_FUNCTION_ARGS)
{
    StringInfoData out;
    int i;

    if (PG_NARGS() != 2)
        ereport(ERROR, (errcode(MAKE_SQLSTATE('4', '2', '6', '0', '5')),
                           errmsg("SQL0170 Number of arguments for function CONCAT not valid.")));
    for (i = 0; i < PG_NARGS(); i++)
        if (PG_ARGISNULL(i))
            PG_RETURN_NULL();
    initStringInfo(&out);
    for (i = 0; i < PG_NARGS(); i++) {
        Oid type = get_fn_expr_argtype(fcinfo->flinfo, i);
        Oid output;
        bool varlena;

        getTypeOutputInfo(type, &output, &varlena);
        appendStringInfoString(&out, OidOutputFunctionCall(output, PG_GETARG_DATUM(i)));
    }
    PG_RETURN_TEXT_P(cstring_to_text_with_len(out.data, out.len));
}

/*
 * HASH(x, algorithm) and HASH_MD5, HASH_SHA1, HASH_SHA256, HASH_SHA512 of
 * bytes: the digest as a binary string (algorithm 0 MD5, 1 SHA1, 2 SHA256,
 * 3 SHA512, as IBM's HASH numbers them).
 */
Datum db2_hash(PG_FUNCTION_ARGS)
{
    bytea *data = PG_GETARG_BYTEA_PP(0);
    int32 algorithm = PG_GETARG_INT32(1);
    static const struct
    {
        pg_cryptohash_type type;
        int length;
    } kinds[] = { { PG_MD5, 16 }, { PG_SHA1, 20 }, { PG_SHA256, 32 }, { PG_SHA512, 64 } };
    pg_cryptohash_ctx *ctx;
    bytea *result;

    if (algorithm < 0 || algorithm >= (int32) lengthof(kinds))
        ereport(ERROR, (errcode(MAKE_SQLSTATE('4', '2', '8', '1', '5')),
                           errmsg("SQL0171 Argument 2 of function HASH not valid.")));
    result = (bytea *) palloc(VARHDRSZ + kinds[algorithm].length);
    SET_VARSIZE(result, VARHDRSZ + kinds[algorithm].length);
    ctx = pg_cryptohash_create(kinds[algorithm].type);
    if (pg_cryptohash_init(ctx) < 0 || pg_cryptohash_update(ctx, (uint8 *) VARDATA_ANY(data), VARSIZE_ANY_EXHDR(data)) < 0
        || pg_cryptohash_final(ctx, (uint8 *) VARDATA(result), kinds[algorithm].length) < 0)
        ereport(ERROR, (errcode(ERRCODE_INTERNAL_ERROR), errmsg("SQL0901 SQL system error: %s.", pg_cryptohash_error(ctx))));
    pg_cryptohash_free(ctx);
    PG_RETURN_BYTEA_P(result);
}
