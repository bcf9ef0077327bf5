/*
 * Strings as the host computes them where PostgreSQL's own functions give
 * another: character strings compare as if the shorter were padded with
 * blanks, and LENGTH of a CHAR(n) is n (the host's numbers: db2_numbers.c and
 * db2_aggregates.c). C functions of the stand-in, because they run once a
 * value (a comparison on every row read): devhost/start compiles this file
 * with the others in ext/ against the server's headers, and sql/12-types.sql
 * declares them from the library it made.
 */
#include "postgres.h"

#include "access/hash.h"
#include "access/stratnum.h"
#include "catalog/pg_am.h"
#include "catalog/pg_collation.h"
#include "catalog/pg_type.h"
#include "fmgr.h"
#include "mb/pg_wchar.h"
#include "nodes/makefuncs.h"
#include "nodes/nodeFuncs.h"
#include "nodes/pathnodes.h"
#include "nodes/supportnodes.h"
#include "utils/builtins.h"
#include "utils/guc.h"
#include "utils/lsyscache.h"
#include "utils/pg_locale.h"
#include "utils/syscache.h"
#include "utils/varlena.h"

PG_FUNCTION_INFO_V1(db2_text_eq);
PG_FUNCTION_INFO_V1(db2_text_ne);
PG_FUNCTION_INFO_V1(db2_text_lt);
PG_FUNCTION_INFO_V1(db2_text_le);
PG_FUNCTION_INFO_V1(db2_text_gt);
PG_FUNCTION_INFO_V1(db2_text_ge);
PG_FUNCTION_INFO_V1(db2_text_cmp);
PG_FUNCTION_INFO_V1(db2_text_hash);
PG_FUNCTION_INFO_V1(db2_text_eq_support);
PG_FUNCTION_INFO_V1(db2_char_length);

/* A string's length without its trailing blanks. */
static inline int unpadded(const char *s, int len)
{
    while (len > 0 && s[len - 1] == ' ')
        len--;
    return len;
}

static bool code_point_ordered(Oid collation);

/*
 * Two strings compared as the host compares them: the shorter padded with
 * blanks to the other's length. In a collation that orders by code points
 * (the cluster's), byte by byte: past the shorter's end the longer's first
 * character that is no blank decides, against a blank (so 'HAAS' followed by
 * a tab is less than 'HAAS'). In another collation, the two without their
 * trailing blanks in its order (as PostgreSQL's CHAR compares).
 */
static int padded_cmp(text *a, text *b, Oid collation)
{
    const char *pa = VARDATA_ANY(a), *pb = VARDATA_ANY(b);
    int la = VARSIZE_ANY_EXHDR(a), lb = VARSIZE_ANY_EXHDR(b);

    if (code_point_ordered(collation)) {
        int n = Min(la, lb), r = memcmp(pa, pb, n), i;

        if (r != 0)
            return r < 0 ? -1 : 1;
        for (i = n; i < la; i++)
            if (pa[i] != ' ')
                return (unsigned char) pa[i] < ' ' ? -1 : 1;
        for (i = n; i < lb; i++)
            if (pb[i] != ' ')
                return (unsigned char) pb[i] < ' ' ? 1 : -1;
        return 0;
    }
    return varstr_cmp(pa, unpadded(pa, la), pb, unpadded(pb, lb), collation);
}

/*
 * Equal strings: the same characters once the trailing blanks are set aside.
 * The collations of this cluster are deterministic, as the host's are, so
 * equal is the same bytes and needs no collation.
 */
static bool padded_eq(text *a, text *b)
{
    const char *pa = VARDATA_ANY(a), *pb = VARDATA_ANY(b);
    int la = unpadded(pa, VARSIZE_ANY_EXHDR(a)), lb = unpadded(pb, VARSIZE_ANY_EXHDR(b));

    return la == lb && memcmp(pa, pb, la) == 0;
}

Datum db2_text_eq(PG_FUNCTION_ARGS)
{
    PG_RETURN_BOOL(padded_eq(PG_GETARG_TEXT_PP(0), PG_GETARG_TEXT_PP(1)));
}

Datum db2_text_ne(PG_FUNCTION_ARGS)
{
    PG_RETURN_BOOL(!padded_eq(PG_GETARG_TEXT_PP(0), PG_GETARG_TEXT_PP(1)));
}

Datum db2_text_lt(PG_FUNCTION_ARGS)
{
    PG_RETURN_BOOL(padded_cmp(PG_GETARG_TEXT_PP(0), PG_GETARG_TEXT_PP(1), PG_GET_COLLATION()) < 0);
}

Datum db2_text_le(PG_FUNCTION_ARGS)
{
    PG_RETURN_BOOL(padded_cmp(PG_GETARG_TEXT_PP(0), PG_GETARG_TEXT_PP(1), PG_GET_COLLATION()) <= 0);
}

Datum db2_text_gt(PG_FUNCTION_ARGS)
{
    PG_RETURN_BOOL(padded_cmp(PG_GETARG_TEXT_PP(0), PG_GETARG_TEXT_PP(1), PG_GET_COLLATION()) > 0);
}

Datum db2_text_ge(PG_FUNCTION_ARGS)
{
    PG_RETURN_BOOL(padded_cmp(PG_GETARG_TEXT_PP(0), PG_GETARG_TEXT_PP(1), PG_GET_COLLATION()) >= 0);
}

/* The order of the operator family that sorts and merges by these operators. */
Datum db2_text_cmp(PG_FUNCTION_ARGS)
{
    PG_RETURN_INT32(padded_cmp(PG_GETARG_TEXT_PP(0), PG_GETARG_TEXT_PP(1), PG_GET_COLLATION()));
}

/* The hash that groups and joins by equality: of the string without its trailing blanks. */
Datum db2_text_hash(PG_FUNCTION_ARGS)
{
    text *a = PG_GETARG_TEXT_PP(0);
    const char *p = VARDATA_ANY(a);

    return hash_any((const unsigned char *) p, unpadded(p, VARSIZE_ANY_EXHDR(a)));
}

/*
 * Whether a collation orders strings by their bytes (C, POSIX) or by their
 * code points (C.UTF-8), in which a string's blanks sort before '!' and so
 * every string equal to p by the padded compare lies in [p, p || '!').
 */
static bool code_point_ordered_uncached(Oid collation);

/* Asked once a comparison: the last collation's answer kept (a collation's order never changes). */
static bool code_point_ordered(Oid collation)
{
    static Oid known = InvalidOid;
    static bool ordered = false;

    if (collation != known || !OidIsValid(known)) {
        ordered = code_point_ordered_uncached(collation);
        known = collation;
    }
    return ordered;
}

static bool code_point_ordered_uncached(Oid collation)
{
    const char *locale = NULL;

    if (!OidIsValid(collation))
        return false;
    if (lc_collate_is_c(collation))
        return true;
    if (collation == DEFAULT_COLLATION_OID)
        locale = GetConfigOption("lc_collate", false, false);
    else {
        HeapTuple tuple = SearchSysCache1(COLLOID, ObjectIdGetDatum(collation));
        bool ordered = false;

        if (HeapTupleIsValid(tuple)) {
            Form_pg_collation form = (Form_pg_collation) GETSTRUCT(tuple);
            bool isnull = true;
            Datum d = SysCacheGetAttr(COLLOID, tuple, Anum_pg_collation_collcollate, &isnull);

            if (form->collprovider == COLLPROVIDER_LIBC && !isnull) {
                const char *c = TextDatumGetCString(d);
                ordered = pg_strncasecmp(c, "C.", 2) == 0;
            }
            ReleaseSysCache(tuple);
        }
        return ordered;
    }
    return locale && pg_strncasecmp(locale, "C.", 2) == 0;
}

/*
 * The planner's support of the padded equality: where a B-tree index on the
 * text column orders by code points, `col = 'HAAS  '` is served by the range
 * col >= 'HAAS' AND col < 'HAAS!' of the index's own operators, and each row
 * it finds checked by the equality itself (lossy), so that a key looked up
 * by value is still read by its index, as PostgreSQL's own equality is.
 */
Datum db2_text_eq_support(PG_FUNCTION_ARGS)
{
    Node *raw = (Node *) PG_GETARG_POINTER(0);
    SupportRequestIndexCondition *req;
    OpExpr *clause;
    Node *indexed, *other;
    Const *value;
    Oid ge, lt, type;
    text *given;
    const char *p;
    int len;
    char *bound;
    Expr *low, *high;

    if (!IsA(raw, SupportRequestIndexCondition))
        PG_RETURN_POINTER(NULL);
    req = (SupportRequestIndexCondition *) raw;
    if (!is_opclause(req->node) || req->index->relam != BTREE_AM_OID || !code_point_ordered(req->indexcollation))
        PG_RETURN_POINTER(NULL);
    clause = (OpExpr *) req->node;
    if (list_length(clause->args) != 2 || (req->indexarg != 0 && req->indexarg != 1))
        PG_RETURN_POINTER(NULL);
    indexed = (Node *) list_nth(clause->args, req->indexarg);
    other = (Node *) list_nth(clause->args, 1 - req->indexarg);
    if (!IsA(other, Const) || ((Const *) other)->constisnull)
        PG_RETURN_POINTER(NULL);
    value = (Const *) other;
    /* a CHAR column's index compares CHARs, any other's text (a VARCHAR's included) */
    type = exprType(indexed) == BPCHAROID ? BPCHAROID : TEXTOID;
    ge = get_opfamily_member(req->opfamily, type, type, BTGreaterEqualStrategyNumber);
    lt = get_opfamily_member(req->opfamily, type, type, BTLessStrategyNumber);
    if (!OidIsValid(ge) || !OidIsValid(lt))
        PG_RETURN_POINTER(NULL);
    given = DatumGetTextPP(value->constvalue);
    p = VARDATA_ANY(given);
    len = unpadded(p, VARSIZE_ANY_EXHDR(given));
    bound = palloc(len + 1);
    memcpy(bound, p, len);
    bound[len] = '!';
    low = make_opclause(ge, BOOLOID, false, (Expr *) indexed,
                        (Expr *) makeConst(type, -1, value->constcollid, -1,
                                           PointerGetDatum(cstring_to_text_with_len(bound, len)), false, false),
                        InvalidOid, req->indexcollation);
    high = make_opclause(lt, BOOLOID, false, (Expr *) indexed,
                         (Expr *) makeConst(type, -1, value->constcollid, -1,
                                            PointerGetDatum(cstring_to_text_with_len(bound, len + 1)), false, false),
                         InvalidOid, req->indexcollation);
    req->lossy = true;
    PG_RETURN_POINTER(list_make2(low, high));
}

/*
 * LENGTH of a CHAR(n) value is n on the host: its blanks are part of it
 * (PostgreSQL's length of a character(n) leaves trailing blanks out).
 */
Datum db2_char_length(PG_FUNCTION_ARGS)
{
    text *a = PG_GETARG_TEXT_PP(0);

    PG_RETURN_INT32(pg_mbstrlen_with_len(VARDATA_ANY(a), VARSIZE_ANY_EXHDR(a)));
}
