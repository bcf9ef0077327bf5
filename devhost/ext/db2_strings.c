/*
 * Character strings as the host compares and measures them, one place for
 * every rule sql/60-strings.sql declares:
 * - two strings compare as if the shorter were padded with blanks (IBM's
 *   "String comparisons"), so 'A' and 'A ' are equal, in a comparison as in
 *   GROUP BY, DISTINCT, UNION, a join and a unique key;
 * - they order by the job's sort sequence, *HEX over CCSID 37 (the host
 *   job's default): each character by its byte in CCSID 37, so lower case
 *   before upper case before digits ('_x', 'abc', 'Abc', 'ABD', '1abc');
 *   the characters CCSID 37 lacks (past U+00FF) after all of its own, by code
 *   point;
 * - a CHAR value's blanks are part of it (LENGTH and the other string
 *   functions count and keep them).
 * C, because a comparison runs once a row (a sort once a pair of rows).
 * devhost/start compiles it with the others in ext/.
 */
#include "postgres.h"

#include "access/hash.h"
#include "access/stratnum.h"
#include "catalog/pg_am.h"
#include "catalog/pg_collation.h"
#include "catalog/pg_type.h"
#include "fmgr.h"
#include "lib/stringinfo.h"
#include "mb/pg_wchar.h"
#include "nodes/makefuncs.h"
#include "nodes/nodeFuncs.h"
#include "nodes/pathnodes.h"
#include "nodes/supportnodes.h"
#include "utils/builtins.h"
#include "utils/guc.h"
#include "utils/lsyscache.h"
#include "utils/pg_locale.h"
#include "utils/sortsupport.h"
#include "utils/syscache.h"

PG_FUNCTION_INFO_V1(db2_text_eq);
PG_FUNCTION_INFO_V1(db2_text_ne);
PG_FUNCTION_INFO_V1(db2_text_lt);
PG_FUNCTION_INFO_V1(db2_text_le);
PG_FUNCTION_INFO_V1(db2_text_gt);
PG_FUNCTION_INFO_V1(db2_text_ge);
PG_FUNCTION_INFO_V1(db2_text_cmp);
PG_FUNCTION_INFO_V1(db2_text_sortsupport);
PG_FUNCTION_INFO_V1(db2_text_hash);
PG_FUNCTION_INFO_V1(db2_text_smaller);
PG_FUNCTION_INFO_V1(db2_text_larger);
PG_FUNCTION_INFO_V1(db2_text_eq_support);
PG_FUNCTION_INFO_V1(db2_char_length);
PG_FUNCTION_INFO_V1(db2_char_text);
PG_FUNCTION_INFO_V1(db2_hex_ccsid37);
PG_FUNCTION_INFO_V1(db2_translate_bytes);
PG_FUNCTION_INFO_V1(db2_soundex);

/* The byte of CCSID 37 (IBM's US English EBCDIC) for each character U+0000 to U+00FF: CCSID 37 holds exactly these. */
static const unsigned char ccsid37[256] = {
    0x00, 0x01, 0x02, 0x03, 0x37, 0x2D, 0x2E, 0x2F, 0x16, 0x05, 0x25, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x3C, 0x3D, 0x32, 0x26, 0x18, 0x19, 0x3F, 0x27, 0x1C, 0x1D, 0x1E, 0x1F,
    0x40, 0x5A, 0x7F, 0x7B, 0x5B, 0x6C, 0x50, 0x7D, 0x4D, 0x5D, 0x5C, 0x4E, 0x6B, 0x60, 0x4B, 0x61,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x5E, 0x4C, 0x7E, 0x6E, 0x6F,
    0x7C, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6,
    0xD7, 0xD8, 0xD9, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xBA, 0xE0, 0xBB, 0xB0, 0x6D,
    0x79, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96,
    0x97, 0x98, 0x99, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xC0, 0x4F, 0xD0, 0xA1, 0x07,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x15, 0x06, 0x17, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x09, 0x0A, 0x1B,
    0x30, 0x31, 0x1A, 0x33, 0x34, 0x35, 0x36, 0x08, 0x38, 0x39, 0x3A, 0x3B, 0x04, 0x14, 0x3E, 0xFF,
    0x41, 0xAA, 0x4A, 0xB1, 0x9F, 0xB2, 0x6A, 0xB5, 0xBD, 0xB4, 0x9A, 0x8A, 0x5F, 0xCA, 0xAF, 0xBC,
    0x90, 0x8F, 0xEA, 0xFA, 0xBE, 0xA0, 0xB6, 0xB3, 0x9D, 0xDA, 0x9B, 0x8B, 0xB7, 0xB8, 0xB9, 0xAB,
    0x64, 0x65, 0x62, 0x66, 0x63, 0x67, 0x9E, 0x68, 0x74, 0x71, 0x72, 0x73, 0x78, 0x75, 0x76, 0x77,
    0xAC, 0x69, 0xED, 0xEE, 0xEB, 0xEF, 0xEC, 0xBF, 0x80, 0xFD, 0xFE, 0xFB, 0xFC, 0xAD, 0xAE, 0x59,
    0x44, 0x45, 0x42, 0x46, 0x43, 0x47, 0x9C, 0x48, 0x54, 0x51, 0x52, 0x53, 0x58, 0x55, 0x56, 0x57,
    0x8C, 0x49, 0xCD, 0xCE, 0xCB, 0xCF, 0xCC, 0xE1, 0x70, 0xDD, 0xDE, 0xDB, 0xDC, 0x8D, 0x8E, 0xDF
};

/* The blank's place in the order, which the shorter string is padded with. */
#define BLANK_WEIGHT 0x40

/*
 * The place in the sort sequence of the character at *p, which is moved past
 * it: its CCSID 37 byte, or 256 and its code point for a character CCSID 37
 * lacks.
 */
static inline int32 weight(const unsigned char **p, const unsigned char *end)
{
    const unsigned char *c = *p;
    int len;
    pg_wchar cp;

    if (*c < 0x80 || GetDatabaseEncoding() != PG_UTF8) {
        (*p)++;
        return ccsid37[*c];
    }
    len = pg_utf_mblen(c);
    if (len < 2 || c + len > end) {
        (*p)++;
        return 256 + *c;
    }
    cp = utf8_to_unicode(c);
    *p = c + len;
    return cp < 256 ? ccsid37[cp] : (int32) (256 + cp);
}

/* Two strings in the host's order: the shorter padded with blanks, each character by its weight. */
static int padded_cmp(const char *a, int la, const char *b, int lb)
{
    const unsigned char *pa = (const unsigned char *) a, *ea = pa + la;
    const unsigned char *pb = (const unsigned char *) b, *eb = pb + lb;

    while (pa < ea && pb < eb) {
        int32 wa, wb;

        if (*pa == *pb && *pa < 0x80) {
            pa++;
            pb++;
            continue;
        }
        wa = weight(&pa, ea);
        wb = weight(&pb, eb);
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    while (pa < ea) {
        int32 wa = weight(&pa, ea);

        if (wa != BLANK_WEIGHT)
            return wa < BLANK_WEIGHT ? -1 : 1;
    }
    while (pb < eb) {
        int32 wb = weight(&pb, eb);

        if (wb != BLANK_WEIGHT)
            return wb < BLANK_WEIGHT ? 1 : -1;
    }
    return 0;
}

/* A string's length without its trailing blanks. */
static inline int unpadded(const char *s, int len)
{
    while (len > 0 && s[len - 1] == ' ')
        len--;
    return len;
}

/*
 * Equal strings: the same characters once the trailing blanks are set aside
 * (each character has a weight of its own, so the same bytes).
 */
static bool padded_eq(text *a, text *b)
{
    const char *pa = VARDATA_ANY(a), *pb = VARDATA_ANY(b);
    int la = unpadded(pa, VARSIZE_ANY_EXHDR(a)), lb = unpadded(pb, VARSIZE_ANY_EXHDR(b));

    return la == lb && memcmp(pa, pb, la) == 0;
}

static int text_cmp(text *a, text *b)
{
    return padded_cmp(VARDATA_ANY(a), VARSIZE_ANY_EXHDR(a), VARDATA_ANY(b), VARSIZE_ANY_EXHDR(b));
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
    PG_RETURN_BOOL(text_cmp(PG_GETARG_TEXT_PP(0), PG_GETARG_TEXT_PP(1)) < 0);
}

Datum db2_text_le(PG_FUNCTION_ARGS)
{
    PG_RETURN_BOOL(text_cmp(PG_GETARG_TEXT_PP(0), PG_GETARG_TEXT_PP(1)) <= 0);
}

Datum db2_text_gt(PG_FUNCTION_ARGS)
{
    PG_RETURN_BOOL(text_cmp(PG_GETARG_TEXT_PP(0), PG_GETARG_TEXT_PP(1)) > 0);
}

Datum db2_text_ge(PG_FUNCTION_ARGS)
{
    PG_RETURN_BOOL(text_cmp(PG_GETARG_TEXT_PP(0), PG_GETARG_TEXT_PP(1)) >= 0);
}

/* The order of the operator family that sorts, merges and indexes by these operators. */
Datum db2_text_cmp(PG_FUNCTION_ARGS)
{
    PG_RETURN_INT32(text_cmp(PG_GETARG_TEXT_PP(0), PG_GETARG_TEXT_PP(1)));
}

static int sort_cmp(Datum x, Datum y, SortSupport ssup)
{
    text *a = DatumGetTextPP(x), *b = DatumGetTextPP(y);
    int r = text_cmp(a, b);

    if ((Pointer) a != DatumGetPointer(x))
        pfree(a);
    if ((Pointer) b != DatumGetPointer(y))
        pfree(b);
    return r;
}

/* A sort calls the comparison directly, without a function call's frame a pair. */
Datum db2_text_sortsupport(PG_FUNCTION_ARGS)
{
    SortSupport ssup = (SortSupport) PG_GETARG_POINTER(0);

    ssup->comparator = sort_cmp;
    PG_RETURN_VOID();
}

/* The hash that groups and joins by equality: of the string without its trailing blanks. */
Datum db2_text_hash(PG_FUNCTION_ARGS)
{
    text *a = PG_GETARG_TEXT_PP(0);
    const char *p = VARDATA_ANY(a);

    return hash_any((const unsigned char *) p, unpadded(p, VARSIZE_ANY_EXHDR(a)));
}

/* MIN and MAX's steps: the first of two equal strings is kept. */
Datum db2_text_smaller(PG_FUNCTION_ARGS)
{
    text *a = PG_GETARG_TEXT_PP(0), *b = PG_GETARG_TEXT_PP(1);

    PG_RETURN_TEXT_P(text_cmp(b, a) < 0 ? b : a);
}

Datum db2_text_larger(PG_FUNCTION_ARGS)
{
    text *a = PG_GETARG_TEXT_PP(0), *b = PG_GETARG_TEXT_PP(1);

    PG_RETURN_TEXT_P(text_cmp(b, a) > 0 ? b : a);
}

/*
 * Whether a collation orders strings by their bytes (C, POSIX) or by their
 * code points (C.UTF-8), in which a string's blanks sort before '!' and so
 * every string equal to p by the padded compare lies in [p, p || '!').
 */
static bool code_point_ordered(Oid collation)
{
    static Oid known = InvalidOid;
    static bool ordered = false;
    const char *locale = NULL;

    if (!OidIsValid(collation))
        return false;
    if (collation == known)
        return ordered;
    known = collation;
    ordered = false;
    if (lc_collate_is_c(collation))
        ordered = true;
    else if (collation == DEFAULT_COLLATION_OID) {
        locale = GetConfigOption("lc_collate", false, false);
        ordered = locale && pg_strncasecmp(locale, "C.", 2) == 0;
    } else {
        HeapTuple tuple = SearchSysCache1(COLLOID, ObjectIdGetDatum(collation));

        if (HeapTupleIsValid(tuple)) {
            Form_pg_collation form = (Form_pg_collation) GETSTRUCT(tuple);
            bool isnull = true;
            Datum d = SysCacheGetAttr(COLLOID, tuple, Anum_pg_collation_collcollate, &isnull);

            if (form->collprovider == COLLPROVIDER_LIBC && !isnull)
                ordered = pg_strncasecmp(TextDatumGetCString(d), "C.", 2) == 0;
            ReleaseSysCache(tuple);
        }
    }
    return ordered;
}

/*
 * The planner's support of the padded equality on an index of PostgreSQL's
 * own order (one the stand-in made before its order was the default, or one
 * a user made with text_ops): where the index orders by code points,
 * `col = 'HAAS  '` is served by the range col >= 'HAAS' AND col < 'HAAS!' of
 * the index's own operators, which holds every value equal by the padded
 * compare ('HAAS', 'HAAS ' ...), and each row it finds is checked by the
 * equality itself (lossy). An index of the host's order serves the equality
 * directly.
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
 * LENGTH, CHARACTER_LENGTH and CHAR_LENGTH of a CHAR(n) value are n on the
 * host: its blanks are part of it (PostgreSQL's leave trailing blanks out).
 */
Datum db2_char_length(PG_FUNCTION_ARGS)
{
    text *a = PG_GETARG_TEXT_PP(0);

    PG_RETURN_INT32(pg_mbstrlen_with_len(VARDATA_ANY(a), VARSIZE_ANY_EXHDR(a)));
}

/*
 * A CHAR value as a string with its blanks, where PostgreSQL's cast to text
 * drops the trailing ones: the string functions of sql/60-strings.sql take a
 * CHAR through it. The value is the same bytes.
 */
Datum db2_char_text(PG_FUNCTION_ARGS)
{
    PG_RETURN_DATUM(PG_GETARG_DATUM(0));
}

/*
 * HEX of a character string: the bytes the host keeps it in, those of the
 * job's CCSID 37, two digits each ('ab' is 8182, a blank 40); a character
 * CCSID 37 lacks is its substitution character, 3F.
 */
Datum db2_hex_ccsid37(PG_FUNCTION_ARGS)
{
    static const char digits[] = "0123456789ABCDEF";
    text *a = PG_GETARG_TEXT_PP(0);
    const unsigned char *p = (const unsigned char *) VARDATA_ANY(a);
    const unsigned char *end = p + VARSIZE_ANY_EXHDR(a);
    /* at most one byte a character, so two digits a byte of the value */
    text *out = (text *) palloc(VARHDRSZ + 2 * (end - p));
    char *q = VARDATA(out);

    while (p < end) {
        int32 w = weight(&p, end);
        unsigned char b = w < 256 ? (unsigned char) w : 0x3F;

        *q++ = digits[b >> 4];
        *q++ = digits[b & 0xF];
    }
    SET_VARSIZE(out, q - (char *) out);
    PG_RETURN_TEXT_P(out);
}

/*
 * TRANSLATE(s, to) without a from-string: the host's default from-string is
 * every byte of the job's CCSID from X'00' to X'FF' in order, so a
 * character whose CCSID 37 byte is b becomes the (b + 1)-th character of
 * to, or the pad where to is shorter ('abc' given 'xyz' is three pads: a is
 * X'81'). A character CCSID 37 lacks stays as it is.
 */
Datum db2_translate_bytes(PG_FUNCTION_ARGS)
{
    text *a = PG_GETARG_TEXT_PP(0);
    text *to = PG_GETARG_TEXT_PP(1);
    text *pad = PG_GETARG_TEXT_PP(2);
    const unsigned char *p = (const unsigned char *) VARDATA_ANY(a);
    const unsigned char *end = p + VARSIZE_ANY_EXHDR(a);
    const char *table = VARDATA_ANY(to);
    int tableLength = VARSIZE_ANY_EXHDR(to);
    const char *starts[256];
    int lengths[256], n = 0, i;
    int padLength = VARSIZE_ANY_EXHDR(pad) > 0 ? pg_mblen(VARDATA_ANY(pad)) : 0;
    StringInfoData out;

    for (i = 0; i < tableLength && n < 256; i += lengths[n++]) {
        starts[n] = table + i;
        lengths[n] = pg_mblen(table + i);
    }
    initStringInfo(&out);
    while (p < end) {
        const unsigned char *c = p;
        int32 w = weight(&p, end);

        if (w >= 256)
            appendBinaryStringInfo(&out, (const char *) c, p - c);
        else if (w < n)
            appendBinaryStringInfo(&out, starts[w], lengths[w]);
        else
            appendBinaryStringInfo(&out, VARDATA_ANY(pad), padLength);
    }
    PG_RETURN_TEXT_P(cstring_to_text_with_len(out.data, out.len));
}

/* A letter's digit in SOUNDEX; '0' for the vowels, H, W and Y, which are not coded. */
static char soundex_digit(unsigned char c)
{
    static const char codes[] = "01230120022455012623010202";

    c = pg_ascii_toupper(c);
    return c >= 'A' && c <= 'Z' ? codes[c - 'A'] : '0';
}

static bool ascii_letter(unsigned char c)
{
    c = pg_ascii_toupper(c);
    return c >= 'A' && c <= 'Z';
}

/*
 * SOUNDEX: the first letter of the string and the digits of the sounds of
 * the letters after it (B F P V 1, C G J K Q S X Z 2, D T 3, L 4, M N 5,
 * R 6), a letter coded as the letter before it coded no more, vowels, H, W
 * and Y not coded, four characters in all, zeros after: SOUNDEX('CONSTRAINT')
 * C523. Characters other than the letters A to Z are passed over; a string
 * without a letter gives an empty string.
 */
Datum db2_soundex(PG_FUNCTION_ARGS)
{
    text *a = PG_GETARG_TEXT_PP(0);
    const unsigned char *p = (const unsigned char *) VARDATA_ANY(a);
    const unsigned char *end = p + VARSIZE_ANY_EXHDR(a);
    char code[4];
    int n = 0;

    while (p < end && !ascii_letter(*p))
        p++;
    if (p == end)
        PG_RETURN_TEXT_P(cstring_to_text(""));
    code[n++] = (char) pg_ascii_toupper(*p);
    for (p++; p < end && n < 4; p++) {
        if (ascii_letter(*p) && soundex_digit(*p) != soundex_digit(p[-1])) {
            code[n] = soundex_digit(*p);
            if (code[n] != '0')
                n++;
        }
    }
    while (n < 4)
        code[n++] = '0';
    PG_RETURN_TEXT_P(cstring_to_text_with_len(code, 4));
}
