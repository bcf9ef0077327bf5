/*
 * SUBSTR and LEFT of a character string as the host gives them: the
 * characters from the start, as many as asked, padded with blanks past the
 * value's end. In SQL that was PostgreSQL's substr and then rpad, or a
 * length() of the whole value to choose between them, each a walk over the
 * value's characters a row; this walks only as far as the result reaches,
 * once. A result that is padded is refused for a length too large as rpad
 * refuses it. sql/13-strings.sql
 * declares it from the library devhost/start compiles ext/ into, and checks
 * the start and length before calling it.
 */
#include "postgres.h"

#include "fmgr.h"
#include "mb/pg_wchar.h"
#include "utils/builtins.h"
#include "utils/memutils.h"

PG_FUNCTION_INFO_V1(db2_substr_padded);

/* The n characters of s from the start-th (1 on), blanks past its end; start >= 1, n >= 0. */
Datum db2_substr_padded(PG_FUNCTION_ARGS)
{
    text *s = PG_GETARG_TEXT_PP(0);
    int32 start = PG_GETARG_INT32(1);
    int32 n = PG_GETARG_INT32(2);
    const char *p = VARDATA_ANY(s);
    const char *end = p + VARSIZE_ANY_EXHDR(s);
    const char *from;
    int max = pg_database_encoding_max_length();
    int32 taken = 0;
    text *out;
    char *q;

    if (start < 1 || n < 0)
        elog(ERROR, "db2_substr_padded: start %d, length %d", start, n);
    if (max == 1) {
        p = (end - p) > (int64)start - 1 ? p + (start - 1) : end;
        from = p;
        taken = (end - p) < (int64)n ? (int32)(end - p) : n;
        p += taken;
    } else {
        for (int32 i = 1; i < start && p < end; i++)
            p += pg_mblen(p);
        from = p;
        while (taken < n && p < end) {
            p += pg_mblen(p);
            taken++;
        }
    }
    /* Padded, it is rpad's result, refused where rpad refuses it: the
     * encoding's widest character n times past what a value may hold. */
    if (taken < n && (int64)max * n + VARHDRSZ > (int64)MaxAllocSize)
        ereport(ERROR, (errcode(ERRCODE_PROGRAM_LIMIT_EXCEEDED), errmsg("requested length too large")));
    out = (text *)palloc(VARHDRSZ + (p - from) + (n - taken));
    q = VARDATA(out);
    memcpy(q, from, p - from);
    q += p - from;
    memset(q, ' ', n - taken);
    q += n - taken;
    SET_VARSIZE(out, q - (char *)out);
    PG_RETURN_TEXT_P(out);
}
