/*
 * The host's result data types, where PostgreSQL keeps another precision and
 * scale or none (IBM's Db2 for i SQL reference: "Decimal arithmetic in SQL",
 * "Rules for result data types", and each function's "The result"): every
 * statement, view and routine a user's path reads with the host's names first
 * (SYSIBM before pg_catalog) is given them as it is analysed, before it is
 * stored (a view's columns, so QSYS2.SYSCOLUMNS) or described to the client
 * (the ODBC driver's SQLDescribeCol). This is the one place those types are
 * decided:
 *
 *   a + b, a - b      DECIMAL(min(mp, max(p - s, p' - s') + max(s, s') + 1), max(s, s'))
 *   a * b             DECIMAL(min(mp, p + p'), min(ms, s + s')), the digits past ms cut
 *   a / b             DECIMAL(p - s + s' + sc, sc), sc = min(ms, mp - (p - s + s'))
 *                     (the value: sysibm.db2_decimal_divide, which the path finds as /)
 *   -a                a's
 *   an integer        DECIMAL(5, 0), (11, 0), (19, 0) beside a decimal
 *   SUM(DECIMAL(p, s))  DECIMAL(mp, s)
 *   AVG(DECIMAL(p, s))  DECIMAL(mp, min(ms, mp - p + s))
 *   MAX, MIN, ABS, FIRST_VALUE, LAST_VALUE, NTH_VALUE   the argument's
 *   LAG, LEAD         the argument's; the default assigned to it (0 of a
 *                     DECIMAL(9, 2) is 0.00)
 *   COALESCE, IFNULL, VALUE, CASE   DECIMAL(min(mp, max(s) + max(p - s)), max(s)),
 *                     each value assigned to it
 *   DECIMAL, DEC, ZONED (x [, p [, s]])   DECIMAL(p, s); without p 5, 11 or 19
 *                     for SMALLINT, INTEGER and BIGINT, else 15; without s 0
 *   DIGITS(x)         CHAR(5), CHAR(10), CHAR(19), CHAR(p)
 *   a || b, CONCAT    CHAR(x + y) of two CHARs, else VARCHAR(x + y), a string
 *                     constant a VARCHAR of its length (a CLOB, or a string of
 *                     no known length, keeps PostgreSQL's text)
 *   CHAR(x), VARCHAR(x)   of a SMALLINT, INTEGER, BIGINT, DOUBLE 6, 11, 20, 24;
 *                     of a CHAR(n) n; CHAR(s, n), VARCHAR(s, n) n
 *   SUM, AVG of a DECFLOAT(n)   DECFLOAT(34); MAX, MIN and the like of a type
 *                     SYSIBM keeps as a domain (DECFLOAT, GRAPHIC) that type
 *   a column of a subquery or common table expression   its query's
 *
 * mp is 31, or 63 where an operand's precision passes 31; ms is 31. COUNT is
 * an INTEGER and SUM of SMALLINT, INTEGER and BIGINT an INTEGER, INTEGER and
 * BIGINT by the aggregates of SYSIBM the path finds (sql/12-numbers.sql):
 * a type modifier can change here, or a type for one of the same
 * representation (text as VARCHAR(n) or CHAR(n), numeric as the DECFLOAT
 * domain), so that the analysed statement stays one PostgreSQL can run. A
 * sum of decimals past DECIMAL(mp, s) is assigned to it, so that it fails
 * with SQLSTATE 22003 as the host's. A type is given by a relabelling
 * that costs nothing as the statement runs, where the value already has it;
 * where the value must change to hold it (a product's scale past ms, the
 * values of a COALESCE), by the assignment PostgreSQL would make
 * (sysibm.db2_numeric_fit, which truncates).
 * The stand-in's own code runs with pg_catalog first on its path and is left
 * as PostgreSQL has it.
 */
#include "postgres.h"

#include "access/htup_details.h"
#include "catalog/namespace.h"
#include "catalog/pg_namespace.h"
#include "catalog/pg_proc.h"
#include "catalog/pg_type.h"
#include "fmgr.h"
#include "nodes/makefuncs.h"
#include "nodes/nodeFuncs.h"
#include "nodes/parsenodes.h"
#include "parser/analyze.h"
#include "parser/parse_coerce.h"
#include "parser/parsetree.h"
#include "utils/fmgroids.h"
#include "utils/hsearch.h"
#include "utils/lsyscache.h"
#include "utils/memutils.h"
#include "utils/builtins.h"
#include "utils/syscache.h"
#include "mb/pg_wchar.h"

#include "db2_numbers.h"
#include "host_path.h"
#include "job_oid_table.h"

#include "library_init.h"

/* How the host types a function's or aggregate's result. */
typedef enum
{
    RESULT_OWN = 0, /* as PostgreSQL types it */
    RESULT_SUM,
    RESULT_AVG,
    RESULT_ARGUMENT, /* the first argument's type */
    RESULT_SHIFTED, /* LAG, LEAD */
    RESULT_DECIMAL, /* DECIMAL, DEC, ZONED */
    RESULT_DIGITS,
    RESULT_COMMON, /* IFNULL, VALUE */
    RESULT_DIVIDE, /* the host's decimal division */
    RESULT_CONCAT, /* a || b of character strings */
    RESULT_CHAR, /* CHAR */
    RESULT_VARCHAR /* VARCHAR */
} ResultRule;

typedef struct
{
    Oid function;
    ResultRule rule;
} KnownFunction;

static const struct
{
    bool sysibm; /* else pg_catalog */
    const char *name;
    ResultRule rule;
} function_rules[] = {
    { false, "sum", RESULT_SUM },
    { false, "max", RESULT_ARGUMENT },
    { false, "min", RESULT_ARGUMENT },
    { false, "abs", RESULT_ARGUMENT },
    { false, "first_value", RESULT_ARGUMENT },
    { false, "last_value", RESULT_ARGUMENT },
    { false, "nth_value", RESULT_ARGUMENT },
    { false, "lag", RESULT_SHIFTED },
    { false, "lead", RESULT_SHIFTED },
    { true, "max", RESULT_ARGUMENT },
    { true, "min", RESULT_ARGUMENT },
    { true, "avg", RESULT_AVG },
    { true, "decimal", RESULT_DECIMAL },
    { true, "dec", RESULT_DECIMAL },
    { true, "zoned", RESULT_DECIMAL },
    { true, "digits", RESULT_DIGITS },
    { true, "ifnull", RESULT_COMMON },
    { true, "value", RESULT_COMMON },
    { true, "db2_decimal_divide", RESULT_DIVIDE },
    { false, "textcat", RESULT_CONCAT },
    { true, "textcat", RESULT_CONCAT },
    { true, "concat", RESULT_CONCAT },
    { true, "char", RESULT_CHAR },
    { true, "varchar", RESULT_VARCHAR },
};

/* The host's longest CHAR and VARCHAR. */
#define DB2_MAX_CHAR 32766
#define DB2_MAX_VARCHAR 32740

static post_parse_analyze_hook_type next_post_parse_analyze_hook = NULL;
static HTAB *known_functions = NULL;
static Oid sysibm_namespace = InvalidOid;
static Oid decfloat_type = InvalidOid;

static Oid sysibm(void)
{
    if (!OidIsValid(sysibm_namespace))
        sysibm_namespace = get_namespace_oid("sysibm", true);
    return sysibm_namespace;
}

static ResultRule rule_of(Oid function)
{
    KnownFunction *known;
    bool found;

    known = (KnownFunction *) job_oid_entry(&known_functions, "host result rules", 128, sizeof(KnownFunction),
                                            function, true, &found);
    if (!found) {
        HeapTuple tuple = SearchSysCache1(PROCOID, ObjectIdGetDatum(function));

        known->rule = RESULT_OWN;
        if (HeapTupleIsValid(tuple)) {
            Form_pg_proc proc = (Form_pg_proc) GETSTRUCT(tuple);
            bool in_sysibm = proc->pronamespace == sysibm();
            int i;

            if (in_sysibm || proc->pronamespace == PG_CATALOG_NAMESPACE)
                for (i = 0; i < (int) lengthof(function_rules); i++)
                    if (function_rules[i].sysibm == in_sysibm
                        && strcmp(NameStr(proc->proname), function_rules[i].name) == 0)
                        known->rule = function_rules[i].rule;
            ReleaseSysCache(tuple);
        }
    }
    return known->rule;
}

/* The expression typed DECIMAL(p, s), by a relabelling: its value already is one. */
static Node *typed(Node *expr, int precision, int scale)
{
    int32 typmod;

    if (exprType(expr) != NUMERICOID || precision < 1 || scale < 0 || scale > precision)
        return expr;
    typmod = db2_decimal_typmod(precision, scale);
    if (exprTypmod(expr) == typmod)
        return expr;
    return (Node *) makeRelabelType((Expr *) expr, NUMERICOID, typmod, exprCollation(expr), COERCE_IMPLICIT_CAST);
}

/* The expression assigned to its type with this modifier, as PostgreSQL assigns (and the host truncates). */
static Node *assigned(Node *expr, int32 typmod)
{
    Oid type = exprType(expr);
    Node *fitted;

    if (typmod < 0 || exprTypmod(expr) == typmod)
        return expr;
    if (IsA(expr, Const) && ((Const *) expr)->constisnull) {
        Const *c = (Const *) copyObject(expr);

        c->consttypmod = typmod;
        return (Node *) c;
    }
    fitted = coerce_to_target_type(NULL, expr, type, type, typmod, COERCION_ASSIGNMENT, COERCE_IMPLICIT_CAST, -1);
    return fitted ? fitted : expr;
}

/* The type modifier the host gives an expression: its own, or a decimal's DECIMAL(p, s). */
static int32 host_typmod(Node *expr)
{
    int p, s;

    if (exprTypmod(expr) >= 0)
        return exprTypmod(expr);
    if (exprType(expr) == NUMERICOID && db2_decimal_type(expr, &p, &s))
        return db2_decimal_typmod(p, s);
    return -1;
}

/*
 * The host's common DECIMAL of several values (COALESCE, CASE), each
 * assigned to it; false where one is no decimal whose type is known. A NULL
 * constant takes any type.
 */
static bool common_decimal(List *values, int *precision, int *scale)
{
    ListCell *lc;
    int whole = 0, widest = 0, p, s;
    bool any = false;

    *scale = 0;
    foreach (lc, values) {
        Node *v = (Node *) lfirst(lc);

        if (IsA(v, Const) && ((Const *) v)->constisnull)
            continue;
        if (!db2_decimal_type(v, &p, &s))
            return false;
        whole = Max(whole, p - s);
        *scale = Max(*scale, s);
        widest = Max(widest, p);
        any = true;
    }
    *precision = Min(db2_max_precision(widest, widest), whole + *scale);
    return any && *precision >= 1 && *scale <= *precision;
}

static List *each_assigned(List *values, int32 typmod)
{
    ListCell *lc;

    foreach (lc, values)
        lfirst(lc) = assigned((Node *) lfirst(lc), typmod);
    return values;
}

/*
 * What an implicit relabelling holds (a VARCHAR read as text, a DECFLOAT
 * column as the numeric it is): the type the statement gave the value.
 */
static Node *underneath(Node *expr)
{
    while (expr && IsA(expr, RelabelType) && ((RelabelType *) expr)->relabelformat == COERCE_IMPLICIT_CAST)
        expr = (Node *) ((RelabelType *) expr)->arg;
    return expr;
}

/* The expression given a type of the same representation with its length: text as VARCHAR(n) or CHAR(n). */
static Node *string_typed(Node *expr, bool fixed, int length)
{
    Oid type = fixed ? BPCHAROID : VARCHAROID;

    if (length < 1 || (exprType(expr) == type && exprTypmod(expr) == length + VARHDRSZ))
        return expr;
    return (Node *) makeRelabelType((Expr *) expr, type, length + VARHDRSZ, exprCollation(expr), COERCE_IMPLICIT_CAST);
}

/*
 * The host's type of a character string expression: CHAR(n) or VARCHAR(n) of
 * its declared length, a string constant a VARCHAR of its characters; false
 * where its length is not known (a CLOB, a function's result).
 */
static bool string_type(Node *expr, bool *fixed, int *length)
{
    Oid type = exprType(expr);
    int32 typmod = exprTypmod(expr);

    if (!((type == BPCHAROID || type == VARCHAROID) && typmod >= (int32) VARHDRSZ)) {
        expr = underneath(expr);
        type = exprType(expr);
        typmod = exprTypmod(expr);
    }
    if ((type == BPCHAROID || type == VARCHAROID) && typmod >= (int32) VARHDRSZ) {
        *fixed = type == BPCHAROID;
        *length = typmod - VARHDRSZ;
        return true;
    }
    if (IsA(expr, Const) && !((Const *) expr)->constisnull && (type == TEXTOID || type == UNKNOWNOID)) {
        Datum value = ((Const *) expr)->constvalue;
        const char *chars = type == UNKNOWNOID ? DatumGetCString(value) : text_to_cstring(DatumGetTextPP(value));

        *fixed = false;
        *length = pg_mbstrlen(chars);
        return *length > 0;
    }
    return false;
}

/*
 * a || b of character strings (IBM's "With the concatenation operator"):
 * CHAR(x) || CHAR(y) is CHAR(x + y), with a VARCHAR VARCHAR(x + y), at most
 * the host's longest of each (a CHAR past it a VARCHAR); a CLOB or an operand
 * of no known length keeps PostgreSQL's type.
 */
static Node *concatenation(Node *node, List *args)
{
    bool fixed, fixed2;
    int x, y;

    if (exprType(node) != TEXTOID || list_length(args) != 2 || !string_type((Node *) linitial(args), &fixed, &x)
        || !string_type((Node *) lsecond(args), &fixed2, &y))
        return node;
    fixed = fixed && fixed2 && x + y <= DB2_MAX_CHAR;
    return string_typed(node, fixed, Min(x + y, fixed ? DB2_MAX_CHAR : DB2_MAX_VARCHAR));
}

/* PostgreSQL's own +, -, * and sign of decimals. */
static bool decimal_arithmetic(Oid function)
{
    return function == F_NUMERIC_ADD || function == F_NUMERIC_SUB || function == F_NUMERIC_MUL
        || function == F_NUMERIC_UMINUS || function == F_NUMERIC_UPLUS;
}

/* The type of an arithmetic operation on decimals (OpExpr, or the division called by name). */
static Node *arithmetic(Node *node, Oid function, List *args)
{
    Node *a, *b;
    int p, s, p2, s2, mp, precision, scale;
    bool divide;

    if (exprType(node) != NUMERICOID)
        return node;
    divide = !decimal_arithmetic(function) && rule_of(function) == RESULT_DIVIDE;
    if (!divide && !decimal_arithmetic(function))
        return node;
    a = (Node *) linitial(args);
    if (list_length(args) == 1)
        return db2_decimal_type(a, &p, &s) ? typed(node, p, s) : node;
    b = (Node *) lsecond(args);
    if (!db2_decimal_type(a, &p, &s) || !db2_decimal_type(b, &p2, &s2))
        return node;
    mp = db2_max_precision(p, p2);
    if (divide) {
        if (!db2_division_type(p, s, p2, s2, &precision, &scale))
            return node; /* SQL0419 when it runs */
        /* the operands' types, which the division reads as it runs */
        linitial(args) = typed(a, p, s);
        lsecond(args) = typed(b, p2, s2);
        return typed(node, precision, scale);
    }
    if (function == F_NUMERIC_MUL) {
        precision = Min(mp, p + p2);
        scale = Min(DB2_MAX_SCALE, s + s2);
        if (s + s2 > DB2_MAX_SCALE)
            return assigned(node, db2_decimal_typmod(Max(precision, scale), scale));
        return typed(node, precision, scale);
    }
    scale = Max(s, s2);
    return typed(node, Min(mp, Max(p - s, p2 - s2) + scale + 1), scale);
}

/* DECFLOAT, the host's DECFLOAT(34) (a domain of SYSIBM, sql/12-types.sql). */
static Oid decfloat(void)
{
    if (!OidIsValid(decfloat_type) && OidIsValid(sysibm()))
        decfloat_type = GetSysCacheOid2(TYPENAMENSP, Anum_pg_type_oid, CStringGetDatum("decfloat"),
                                        ObjectIdGetDatum(sysibm_namespace));
    return decfloat_type;
}

/* Whether a type is one of the host's types SYSIBM keeps as a domain of PostgreSQL's `base`. */
static bool host_domain(Oid type, Oid base)
{
    HeapTuple tuple;
    bool is;

    if (type == base || !OidIsValid(sysibm()))
        return false;
    tuple = SearchSysCache1(TYPEOID, ObjectIdGetDatum(type));
    if (!HeapTupleIsValid(tuple))
        return false;
    is = ((Form_pg_type) GETSTRUCT(tuple))->typtype == TYPTYPE_DOMAIN
        && ((Form_pg_type) GETSTRUCT(tuple))->typnamespace == sysibm_namespace
        && ((Form_pg_type) GETSTRUCT(tuple))->typbasetype == base;
    ReleaseSysCache(tuple);
    return is;
}

/* The type of a function's or aggregate's result by its rule, of its first argument. */
static Node *result_of(ResultRule rule, Node *call, Node *arg, Oid type)
{
    int p, s, mp;
    int32 typmod;

    /* SUM and AVG of a DECFLOAT(n) are DECFLOAT(34); MAX, MIN and the like of a host's type are that type */
    if ((rule == RESULT_SUM || rule == RESULT_AVG) && type == NUMERICOID
        && host_domain(exprType(underneath(arg)), NUMERICOID) && OidIsValid(decfloat()))
        return (Node *) makeRelabelType((Expr *) call, decfloat_type, -1, InvalidOid, COERCE_IMPLICIT_CAST);
    if (rule == RESULT_ARGUMENT && host_domain(exprType(underneath(arg)), type))
        return (Node *) makeRelabelType((Expr *) call, exprType(underneath(arg)), -1, exprCollation(call),
                                        COERCE_IMPLICIT_CAST);
    switch (rule) {
    case RESULT_SUM:
        /* a sum past DECIMAL(mp, s) is SQLSTATE 22003, as the host's: assigned to it */
        if (type == NUMERICOID && exprType(arg) == NUMERICOID && db2_decimal_type(arg, &p, &s))
            return assigned(call, db2_decimal_typmod(db2_max_precision(p, p), s));
        break;
    case RESULT_AVG:
        if (type == NUMERICOID && exprType(arg) == NUMERICOID && exprTypmod(arg) >= 0
            && db2_decimal_type(arg, &p, &s)) {
            mp = db2_max_precision(p, p);
            return typed(call, mp, Max(0, Min(DB2_MAX_SCALE, mp - p + s)));
        }
        break;
    case RESULT_ARGUMENT:
        typmod = host_typmod(arg);
        if (exprType(arg) == type && typmod >= 0 && exprTypmod(call) != typmod)
            return (Node *) makeRelabelType((Expr *) call, type, typmod, exprCollation(call), COERCE_IMPLICIT_CAST);
        break;
    default:
        break;
    }
    return call;
}

static Node *aggregate(Aggref *agg)
{
    ResultRule rule = rule_of(agg->aggfnoid);
    TargetEntry *arg;
    int p, s;

    if (rule == RESULT_OWN || list_length(agg->args) != 1)
        return (Node *) agg;
    arg = (TargetEntry *) linitial(agg->args);
    /* AVG's final step reads its argument's type from the call: a decimal's given it */
    if (rule == RESULT_AVG && exprType((Node *) arg->expr) == NUMERICOID
        && db2_decimal_type((Node *) arg->expr, &p, &s))
        arg->expr = (Expr *) typed((Node *) arg->expr, p, s);
    return result_of(rule, (Node *) agg, (Node *) arg->expr, agg->aggtype);
}

static Node *window_function(WindowFunc *w)
{
    ResultRule rule = rule_of(w->winfnoid);
    Node *arg;
    int32 typmod;

    /* a window's AVG divides as PostgreSQL's does: its type is not the host's */
    if (rule == RESULT_OWN || rule == RESULT_AVG || w->args == NIL)
        return (Node *) w;
    arg = (Node *) linitial(w->args);
    if (rule == RESULT_SHIFTED) {
        typmod = host_typmod(arg);
        if (list_length(w->args) == 3 && exprType(arg) == w->wintype && typmod >= 0)
            lthird(w->args) = assigned((Node *) lthird(w->args), typmod);
        rule = RESULT_ARGUMENT;
    }
    return result_of(rule, (Node *) w, arg, w->wintype);
}

/* An int4 constant's value, or -1. */
static int constant_argument(Node *arg)
{
    if (arg && IsA(arg, Const) && !((Const *) arg)->constisnull && ((Const *) arg)->consttype == INT4OID)
        return DatumGetInt32(((Const *) arg)->constvalue);
    return -1;
}

/*
 * CHAR and VARCHAR of a number or a string (IBM's "CHAR", "VARCHAR"): of a
 * SMALLINT, INTEGER, BIGINT or DOUBLE CHAR(6), CHAR(11), CHAR(20), CHAR(24),
 * the value left-aligned and blank-padded to it (VARCHAR of them the same
 * lengths, unpadded); of a string with a length n CHAR(n) or VARCHAR(n); of
 * a CHAR(n) CHAR(n) or VARCHAR(n). Others (a decimal, a date, a format)
 * keep PostgreSQL's type.
 */
static Node *char_function(FuncExpr *f, bool fixed)
{
    Node *x = (Node *) linitial(f->args);
    bool is_fixed;
    int length = -1;

    if (f->funcresulttype != TEXTOID)
        return (Node *) f;
    if (list_length(f->args) == 2 && exprType((Node *) lsecond(f->args)) == INT4OID
        && (exprType(x) == TEXTOID || exprType(x) == VARCHAROID || exprType(x) == BPCHAROID))
        length = constant_argument((Node *) lsecond(f->args));
    else if (list_length(f->args) == 1)
        switch (exprType(x)) {
        case INT2OID:
            length = 6;
            break;
        case INT4OID:
            length = 11;
            break;
        case INT8OID:
            length = 20;
            break;
        case FLOAT8OID:
            length = 24;
            break;
        case BPCHAROID:
            if (!string_type(x, &is_fixed, &length))
                length = -1;
            break;
        default:
            break;
        }
    return length >= 1 && length <= DB2_MAX_CHAR ? string_typed((Node *) f, fixed, length) : (Node *) f;
}

static Node *function_call(FuncExpr *f)
{
    ResultRule rule = rule_of(f->funcid);
    Node *x;
    int p, s;

    if (rule == RESULT_OWN || f->args == NIL)
        return (Node *) f;
    x = (Node *) linitial(f->args);
    switch (rule) {
    case RESULT_DECIMAL:
        p = exprType(x) == INT2OID ? 5 : exprType(x) == INT4OID ? 11 : exprType(x) == INT8OID ? 19 : 15;
        s = 0;
        if (list_length(f->args) >= 2 && (p = constant_argument((Node *) lsecond(f->args))) < 0)
            return (Node *) f;
        if (list_length(f->args) >= 3 && (s = constant_argument((Node *) lthird(f->args))) < 0)
            return (Node *) f;
        return p >= 1 && p <= DB2_WIDE_PRECISION && s <= p ? typed((Node *) f, p, s) : (Node *) f;
    case RESULT_DIGITS:
        p = exprType(x) == INT2OID ? 5 : exprType(x) == INT4OID ? 10 : exprType(x) == INT8OID ? 19 : 0;
        if (p == 0 && !db2_decimal_type(x, &p, &s))
            return (Node *) f;
        if (f->funcresulttype != BPCHAROID)
            return (Node *) f;
        return (Node *) makeRelabelType((Expr *) f, BPCHAROID, p + VARHDRSZ, f->funccollid, COERCE_IMPLICIT_CAST);
    case RESULT_COMMON:
        if (f->funcresulttype != NUMERICOID || !common_decimal(f->args, &p, &s))
            return (Node *) f;
        f->args = each_assigned(f->args, db2_decimal_typmod(p, s));
        return typed((Node *) f, p, s);
    case RESULT_DIVIDE:
        return arithmetic((Node *) f, f->funcid, f->args);
    case RESULT_CHAR:
    case RESULT_VARCHAR:
        return char_function(f, rule == RESULT_CHAR);
    case RESULT_CONCAT:
        return concatenation((Node *) f, f->args);
    default:
        return result_of(rule, (Node *) f, x, f->funcresulttype);
    }
}

static Node *case_expression(CaseExpr *c)
{
    List *results = NIL;
    ListCell *lc;
    int p, s;
    int32 typmod;

    if (c->casetype != NUMERICOID)
        return (Node *) c;
    foreach (lc, c->args)
        results = lappend(results, ((CaseWhen *) lfirst(lc))->result);
    if (c->defresult)
        results = lappend(results, c->defresult);
    if (!common_decimal(results, &p, &s))
        return (Node *) c;
    typmod = db2_decimal_typmod(p, s);
    foreach (lc, c->args)
        ((CaseWhen *) lfirst(lc))->result = (Expr *) assigned((Node *) ((CaseWhen *) lfirst(lc))->result, typmod);
    if (c->defresult)
        c->defresult = (Expr *) assigned((Node *) c->defresult, typmod);
    return (Node *) c;
}

/* A decimal constant: DECIMAL(p, s) of its digits (1.239 is DECIMAL(4, 3)). */
static Node *constant(Const *c)
{
    int p, s;

    if (c->consttype == NUMERICOID && c->consttypmod < 0 && !c->constisnull && db2_decimal_type((Node *) c, &p, &s)
        && p <= DB2_WIDE_PRECISION)
        c->consttypmod = db2_decimal_typmod(p, s);
    return (Node *) c;
}

/* The queries around the expression being typed, innermost first. */
typedef struct
{
    List *queries;
} Around;

static void type_query(Query *query, Around *around);

/* A column of a subquery or common table expression: its query's type. */
static Node *column(Var *var, Around *around)
{
    Query *owner;
    RangeTblEntry *rte;
    int32 typmod;

    if (var->varattno <= 0 || var->varlevelsup >= (Index) list_length(around->queries))
        return (Node *) var;
    owner = (Query *) list_nth(around->queries, var->varlevelsup);
    if (var->varno < 1 || var->varno > (int) list_length(owner->rtable))
        return (Node *) var;
    rte = rt_fetch(var->varno, owner->rtable);
    if (rte->rtekind == RTE_SUBQUERY && rte->subquery && rte->subquery->setOperations == NULL) {
        TargetEntry *tle = get_tle_by_resno(rte->subquery->targetList, var->varattno);

        if (tle == NULL || tle->resjunk || exprType((Node *) tle->expr) != var->vartype)
            return (Node *) var;
        typmod = exprTypmod((Node *) tle->expr);
    } else if (rte->rtekind == RTE_CTE && var->varattno <= list_length(rte->coltypmods)) {
        typmod = list_nth_int(rte->coltypmods, var->varattno - 1);
    } else {
        return (Node *) var;
    }
    var->vartypmod = typmod;
    return (Node *) var;
}

static Node *typed_expression(Node *node, Around *around)
{
    if (node == NULL)
        return NULL;
    if (IsA(node, Query)) {
        /* a subquery of an expression, typed in place */
        type_query((Query *) node, around);
        return node;
    }
    node = expression_tree_mutator(node, typed_expression, around);
    switch (nodeTag(node)) {
    case T_Const:
        return constant((Const *) node);
    case T_Var:
        return column((Var *) node, around);
    case T_OpExpr:
        if (rule_of(((OpExpr *) node)->opfuncid) == RESULT_CONCAT)
            return concatenation(node, ((OpExpr *) node)->args);
        return arithmetic(node, ((OpExpr *) node)->opfuncid, ((OpExpr *) node)->args);
    case T_Aggref:
        return aggregate((Aggref *) node);
    case T_WindowFunc:
        return window_function((WindowFunc *) node);
    case T_FuncExpr:
        return function_call((FuncExpr *) node);
    case T_CoalesceExpr: {
        CoalesceExpr *c = (CoalesceExpr *) node;
        int p, s;

        if (c->coalescetype == NUMERICOID && common_decimal(c->args, &p, &s))
            c->args = each_assigned(c->args, db2_decimal_typmod(p, s));
        return node;
    }
    case T_CaseExpr:
        return case_expression((CaseExpr *) node);
    default:
        return node;
    }
}

/* The types of a common table expression's columns, as its query now gives them. */
static void cte_columns(CommonTableExpr *cte)
{
    Query *q = (Query *) cte->ctequery;
    List *columns = q->commandType == CMD_SELECT ? q->targetList : q->returningList;
    List *typmods = NIL;
    ListCell *lc;

    foreach (lc, columns)
        if (!((TargetEntry *) lfirst(lc))->resjunk)
            typmods = lappend_int(typmods, exprTypmod((Node *) ((TargetEntry *) lfirst(lc))->expr));
    if (list_length(typmods) == list_length(cte->ctecoltypmods))
        cte->ctecoltypmods = typmods;
}

static CommonTableExpr *named_cte(Query *owner, const char *name)
{
    ListCell *lc;

    foreach (lc, owner->cteList)
        if (strcmp(((CommonTableExpr *) lfirst(lc))->ctename, name) == 0)
            return (CommonTableExpr *) lfirst(lc);
    return NULL;
}

/*
 * A query typed from the inside out: its common table expressions and
 * subqueries first, whose columns its own expressions then read. A recursive
 * common table expression keeps PostgreSQL's types, which its two parts must
 * share.
 */
static void type_query(Query *query, Around *around)
{
    ListCell *lc;

    if (query->commandType == CMD_UTILITY) {
        Node *u = query->utilityStmt, *inner = NULL;

        if (u && IsA(u, DeclareCursorStmt))
            inner = ((DeclareCursorStmt *) u)->query;
        else if (u && IsA(u, CreateTableAsStmt))
            inner = ((CreateTableAsStmt *) u)->query;
        else if (u && IsA(u, ExplainStmt))
            inner = ((ExplainStmt *) u)->query;
        if (inner && IsA(inner, Query))
            type_query((Query *) inner, around);
        return;
    }
    around->queries = lcons(query, around->queries);
    foreach (lc, query->cteList) {
        CommonTableExpr *cte = (CommonTableExpr *) lfirst(lc);

        if (!cte->cterecursive && cte->ctequery && IsA(cte->ctequery, Query)) {
            type_query((Query *) cte->ctequery, around);
            cte_columns(cte);
        }
    }
    foreach (lc, query->rtable) {
        RangeTblEntry *rte = (RangeTblEntry *) lfirst(lc);

        if (rte->rtekind == RTE_SUBQUERY && rte->subquery) {
            type_query(rte->subquery, around);
        } else if (rte->rtekind == RTE_CTE && rte->ctelevelsup < (Index) list_length(around->queries)) {
            CommonTableExpr *cte
                = named_cte((Query *) list_nth(around->queries, rte->ctelevelsup), rte->ctename);

            if (cte && !cte->cterecursive && list_length(cte->ctecoltypmods) == list_length(rte->coltypmods))
                rte->coltypmods = list_copy(cte->ctecoltypmods);
        }
    }
    query_tree_mutator(query, typed_expression, around, QTW_IGNORE_RC_SUBQUERIES | QTW_DONT_COPY_QUERY);
    around->queries = list_delete_first(around->queries);
}

static void host_result_types(ParseState *pstate, Query *query, JumbleState *jstate)
{
    if (next_post_parse_analyze_hook)
        next_post_parse_analyze_hook(pstate, query, jstate);
    if (db2_host_path()) {
        Around around = { NIL };

        type_query(query, &around);
    }
}

void result_types_init(void)
{
    next_post_parse_analyze_hook = post_parse_analyze_hook;
    post_parse_analyze_hook = host_result_types;
}
