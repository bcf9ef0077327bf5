/* A tiny ODBC 3 driver for tests of what callers do when a driver cannot
 * describe statement parameters. It connects without a server, prepares any
 * text, counts its markers, and leaves SQLDescribeParam out of its exports, so
 * that the driver manager reports that function unsupported. Built with
 * NODESCRIBE_EXPORT_DESCRIBE it exports SQLDescribeParam instead, answering
 * HYC00, as drivers do that have the entry point but not the feature.
 *
 * Setting OMB_TEST_DRIVER_TRACE in the environment prints every call made into
 * the driver to stderr. */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The entry points are this library's whole interface; everything else stays hidden. */
#pragma GCC visibility push(default)
#include <sql.h>
#include <sqlext.h>
#pragma GCC visibility pop

/* Each handle's first field holds one of these tags, so header() can tell an environment, a
   connection and a statement apart and reject a pointer of the wrong kind; all three are nonzero,
   so the 0 that freeHandle() writes and that tagOf() returns for an unknown type matches none of
   them. */
enum { TagEnv = 0x454e56, TagDbc = 0x444243, TagStmt = 0x53544d };

/* The one diagnostic record a handle keeps: state holds a five-character SQLSTATE and its
   terminator, text the message, and present whether a record exists; the entry points that clear
   it on entry leave it describing only their own call's failure. */
typedef struct
{
    char state[6];
    char text[256];
    int present;
} Diag;

/* Header comes first in Env, Dbc and Stmt, so every handle pointer can be read as a Header for its
   tag and its diagnostic. */
typedef struct
{
    int tag;
    Diag diag;
} Header;

/* odbcVersion starts as SQL_OV_ODBC3 and is replaced by whatever SQLSetEnvAttr passes for
   SQL_ATTR_ODBC_VERSION. */
typedef struct
{
    Header h;
    SQLINTEGER odbcVersion;
} Env;

/* connected is the whole connection state: SQLDriverConnect sets it, SQLDisconnect clears it, and
   statements can be allocated only while it is set; the three attributes are stored and returned
   as given. */
typedef struct
{
    Header h;
    int connected;
    SQLUINTEGER autocommit;
    SQLUINTEGER isolation;
    SQLUINTEGER loginTimeout;
} Dbc;

/* markers is the count countMarkers() took at the last SQLPrepare; prepared, zero from calloc
   until then, makes SQLNumParams fail with HY010 before any prepare. */
typedef struct
{
    Header h;
    Dbc *dbc;
    int prepared;
    SQLSMALLINT markers;
} Stmt;

/* The environment is read on every call, so tracing can be turned on or off while the driver is
   loaded. */
static void trace(const char *what)
{
    if (getenv("OMB_TEST_DRIVER_TRACE"))
        fprintf(stderr, "nodescribe driver: %s\n", what);
}

static void traceNumber(const char *what, long n)
{
    if (getenv("OMB_TEST_DRIVER_TRACE"))
        fprintf(stderr, "nodescribe driver: %s %ld\n", what, n);
}

/* Exactly five characters of state are copied, so it must be a full SQLSTATE; the prefixed message
   is cut to fit the 256-byte buffer. With no handle there is nowhere to record, so it answers
   SQL_INVALID_HANDLE instead of SQL_ERROR. */
static SQLRETURN fail(Header *h, const char *state, const char *text)
{
    if (!h)
        return SQL_INVALID_HANDLE;
    memcpy(h->diag.state, state, 5);
    h->diag.state[5] = '\0';
    snprintf(h->diag.text, sizeof h->diag.text, "[Ombrix][nodescribe] %s", text);
    h->diag.present = 1;
    return SQL_ERROR;
}

static void clearDiag(Header *h)
{
    if (h)
        h->diag.present = 0;
}

/* A handle passes only if it is non-null and carries the tag asked for: a statement handle given
   where a connection is expected yields NULL, which callers turn into SQL_INVALID_HANDLE. */
static Header *header(SQLHANDLE handle, int tag)
{
    Header *h = (Header *)handle;
    return h && h->tag == tag ? h : NULL;
}

/* Unknown handle types map to 0, which no live handle carries, so header() rejects them. */
static int tagOf(SQLSMALLINT handleType)
{
    switch (handleType) {
    case SQL_HANDLE_ENV:
        return TagEnv;
    case SQL_HANDLE_DBC:
        return TagDbc;
    case SQL_HANDLE_STMT:
        return TagStmt;
    default:
        return 0;
    }
}

/* Copies text into an ODBC output buffer; SQL_SUCCESS_WITH_INFO when it had to cut. */
static SQLRETURN putText(Header *h, const char *text, SQLPOINTER out, SQLINTEGER size, SQLINTEGER *length)
{
    /* The full length is reported even when the text is cut, so a caller can size a second buffer.
       Example: "catalog" into size 4 copies "cat" and the terminator, reports 7, and records 01004
       with SQL_SUCCESS_WITH_INFO. */
    const size_t n = strlen(text);
    if (length)
        *length = (SQLINTEGER)n;
    /* With no buffer or a size of 0 only the length is given, and nothing counts as cut. */
    if (out && size > 0) {
        const size_t room = (size_t)size - 1;
        const size_t copied = n < room ? n : room;
        memcpy(out, text, copied);
        ((char *)out)[copied] = '\0';
        if (copied < n) {
            memcpy(h->diag.state, "01004", 6);
            snprintf(h->diag.text, sizeof h->diag.text, "[Ombrix][nodescribe] String data, right truncated");
            h->diag.present = 1;
            return SQL_SUCCESS_WITH_INFO;
        }
    }
    return SQL_SUCCESS;
}

/* Markers outside quoted literals and quoted names. */
static SQLSMALLINT countMarkers(const char *text, size_t length)
{
    /* A quote opens a span that only the same quote character closes, so in select ?, '?', "a?"
       only the first marker counts; a doubled quote inside a literal closes and at once reopens
       the span, leaving the count unchanged. */
    SQLSMALLINT n = 0;
    char quote = 0;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '?') {
            ++n;
        }
    }
    return n;
}

/* Environments need no input; a connection needs a live environment handle and a statement a
   connected connection. calloc zeroes each new handle, so connected, prepared and the diagnostic
   flag all start off. */
SQLRETURN SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE *output)
{
    traceNumber("SQLAllocHandle", type);
    /* With nowhere to put the handle there is also no handle to record an error on, so this
       answers SQL_ERROR with no diagnostic. */
    if (!output)
        return SQL_ERROR;
    *output = SQL_NULL_HANDLE;
    switch (type) {
    case SQL_HANDLE_ENV: {
        Env *env = calloc(1, sizeof *env);
        if (!env)
            return SQL_ERROR;
        env->h.tag = TagEnv;
        env->odbcVersion = SQL_OV_ODBC3;
        *output = env;
        return SQL_SUCCESS;
    }
    case SQL_HANDLE_DBC: {
        if (!header(input, TagEnv))
            return SQL_INVALID_HANDLE;
        Dbc *dbc = calloc(1, sizeof *dbc);
        if (!dbc)
            return fail(header(input, TagEnv), "HY001", "Memory allocation error");
        dbc->h.tag = TagDbc;
        dbc->autocommit = SQL_AUTOCOMMIT_ON;
        dbc->isolation = SQL_TXN_READ_COMMITTED;
        *output = dbc;
        return SQL_SUCCESS;
    }
    case SQL_HANDLE_STMT: {
        Dbc *dbc = (Dbc *)header(input, TagDbc);
        if (!dbc)
            return SQL_INVALID_HANDLE;
        /* The 08003 is recorded on the connection, where the caller reads it. */
        if (!dbc->connected)
            return fail(&dbc->h, "08003", "Connection not open");
        Stmt *st = calloc(1, sizeof *st);
        if (!st)
            return fail(&dbc->h, "HY001", "Memory allocation error");
        st->h.tag = TagStmt;
        st->dbc = dbc;
        *output = st;
        return SQL_SUCCESS;
    }
    default:
        return SQL_ERROR;
    }
}

/* Entry points never call one another: in a process that also loads the driver
 * manager, a call by name would reach the manager's function of that name. */
static SQLRETURN freeHandle(SQLSMALLINT type, SQLHANDLE handle)
{
    /* The handle type must match the handle's tag, or nothing is freed and SQL_INVALID_HANDLE is
       returned; SQLFreeStmt with SQL_DROP also ends here. */
    Header *h = header(handle, tagOf(type));
    if (!h)
        return SQL_INVALID_HANDLE;
    h->tag = 0;
    free(h);
    return SQL_SUCCESS;
}

SQLRETURN SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle)
{
    traceNumber("SQLFreeHandle", type);
    return freeHandle(type, handle);
}

/* Only SQL_ATTR_ODBC_VERSION is accepted; as an integer attribute its value travels in the pointer
   argument itself, hence the cast. Any other attribute records HYC00. */
SQLRETURN SQLSetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length)
{
    traceNumber("SQLSetEnvAttr", attribute);
    Env *env = (Env *)header(handle, TagEnv);
    if (!env)
        return SQL_INVALID_HANDLE;
    clearDiag(&env->h);
    if (attribute == SQL_ATTR_ODBC_VERSION) {
        env->odbcVersion = (SQLINTEGER)(SQLLEN)value;
        return SQL_SUCCESS;
    }
    return fail(&env->h, "HYC00", "Optional feature not implemented");
}

/* No server is reached: any connection string succeeds once on a handle and is handed back
   unchanged as the completed string; a second connect on the same handle records 08002. */
SQLRETURN SQLDriverConnect(SQLHDBC handle, SQLHWND window, SQLCHAR *in, SQLSMALLINT inLength, SQLCHAR *out,
    SQLSMALLINT outSize, SQLSMALLINT *outLength, SQLUSMALLINT completion)
{
    trace("SQLDriverConnect");
    Dbc *dbc = (Dbc *)header(handle, TagDbc);
    if (!dbc)
        return SQL_INVALID_HANDLE;
    clearDiag(&dbc->h);
    if (dbc->connected)
        return fail(&dbc->h, "08002", "Connection name in use");
    dbc->connected = 1;
    if (!in)
        in = (SQLCHAR *)"";
    /* SQL_NTS means the text ends at its terminator, and any other negative length counts as
       empty. Example: a 40-character string into outSize 16 gives 15 characters and the
       terminator, with outLength 40. */
    const size_t n = inLength == SQL_NTS ? strlen((const char *)in) : (size_t)(inLength < 0 ? 0 : inLength);
    if (outLength)
        *outLength = (SQLSMALLINT)n;
    if (out && outSize > 0) {
        const size_t copied = n < (size_t)outSize - 1 ? n : (size_t)outSize - 1;
        memcpy(out, in, copied);
        out[copied] = '\0';
    }
    return SQL_SUCCESS;
}

/* Disconnecting an unconnected handle records 08003; the handle stays allocated and may connect
   again. */
SQLRETURN SQLDisconnect(SQLHDBC handle)
{
    trace("SQLDisconnect");
    Dbc *dbc = (Dbc *)header(handle, TagDbc);
    if (!dbc)
        return SQL_INVALID_HANDLE;
    clearDiag(&dbc->h);
    if (!dbc->connected)
        return fail(&dbc->h, "08003", "Connection not open");
    dbc->connected = 0;
    return SQL_SUCCESS;
}

/* Answers a fixed set of info types: text ones go through putText, SQL_MAX_DRIVER_CONNECTIONS as a
   16-bit number and the rest as 32-bit numbers; any other type records HY096. By ODBC's rules, 0
   for the maximum connections and the row size means no stated limit. */
SQLRETURN SQLGetInfo(SQLHDBC handle, SQLUSMALLINT info, SQLPOINTER value, SQLSMALLINT size, SQLSMALLINT *length)
{
    traceNumber("SQLGetInfo", info);
    Dbc *dbc = (Dbc *)header(handle, TagDbc);
    if (!dbc)
        return SQL_INVALID_HANDLE;
    clearDiag(&dbc->h);
    const char *text = NULL;
    SQLUINTEGER number = 0;
    int shortNumber = 0;
    switch (info) {
    case SQL_DBMS_NAME:
        text = "Nodescribe";
        break;
    case SQL_DBMS_VER:
        text = "01.00.0000";
        break;
    case SQL_SERVER_NAME:
        text = "nodescribe";
        break;
    case SQL_DATA_SOURCE_NAME:
        text = "";
        break;
    case SQL_DATABASE_NAME:
        text = "main";
        break;
    case SQL_USER_NAME:
        text = "";
        break;
    case SQL_DRIVER_NAME:
        text = "libomb_test_odbcdriver.so";
        break;
    case SQL_DRIVER_VER:
        text = "01.00.0000";
        break;
    case SQL_DRIVER_ODBC_VER:
        text = "03.00";
        break;
    case SQL_CATALOG_TERM:
        text = "catalog";
        break;
    case SQL_SCHEMA_TERM:
        text = "schema";
        break;
    case SQL_TABLE_TERM:
        text = "table";
        break;
    case SQL_PROCEDURE_TERM:
        text = "procedure";
        break;
    case SQL_IDENTIFIER_QUOTE_CHAR:
        text = "\"";
        break;
    case SQL_CATALOG_NAME_SEPARATOR:
        text = ".";
        break;
    case SQL_DATA_SOURCE_READ_ONLY:
        text = "N";
        break;
    case SQL_MULT_RESULT_SETS:
        text = "N";
        break;
    case SQL_MAX_DRIVER_CONNECTIONS:
        shortNumber = 1;
        number = 0;
        break;
    case SQL_MAX_ROW_SIZE:
        number = 0;
        break;
    case SQL_TXN_ISOLATION_OPTION:
        number = SQL_TXN_READ_COMMITTED;
        break;
    default:
        return fail(&dbc->h, "HY096", "Information type out of range");
    }
    /* putText reports the full length as a SQLINTEGER; it is narrowed here because SQLGetInfo's
       length is a SQLSMALLINT. */
    if (text) {
        SQLINTEGER full = 0;
        const SQLRETURN rc = putText(&dbc->h, text, value, size, &full);
        if (length)
            *length = (SQLSMALLINT)full;
        return rc;
    }
    /* Numbers are written at the width ODBC defines for the info type, without looking at size. */
    if (shortNumber) {
        if (value)
            *(SQLUSMALLINT *)value = (SQLUSMALLINT)number;
        if (length)
            *length = sizeof(SQLUSMALLINT);
    } else {
        if (value)
            *(SQLUINTEGER *)value = number;
        if (length)
            *length = sizeof(SQLUINTEGER);
    }
    return SQL_SUCCESS;
}

SQLRETURN SQLSetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length)
{
    traceNumber("SQLSetConnectAttr", attribute);
    Dbc *dbc = (Dbc *)header(handle, TagDbc);
    if (!dbc)
        return SQL_INVALID_HANDLE;
    clearDiag(&dbc->h);
    /* Integer attributes arrive as the pointer's own value, not as a pointer to one. */
    const SQLUINTEGER v = (SQLUINTEGER)(SQLULEN)value;
    switch (attribute) {
    case SQL_ATTR_AUTOCOMMIT:
        dbc->autocommit = v;
        return SQL_SUCCESS;
    case SQL_ATTR_TXN_ISOLATION:
        dbc->isolation = v;
        return SQL_SUCCESS;
    case SQL_ATTR_LOGIN_TIMEOUT:
        dbc->loginTimeout = v;
        return SQL_SUCCESS;
    default:
        return fail(&dbc->h, "HYC00", "Optional feature not implemented");
    }
}

/* SQL_ATTR_CONNECTION_DEAD is derived from connected rather than stored, so a disconnected handle
   reports dead; the other attributes echo what SQLSetConnectAttr stored or SQLAllocHandle's
   defaults, a login timeout of 0 among them. */
SQLRETURN SQLGetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER size, SQLINTEGER *length)
{
    traceNumber("SQLGetConnectAttr", attribute);
    Dbc *dbc = (Dbc *)header(handle, TagDbc);
    if (!dbc)
        return SQL_INVALID_HANDLE;
    clearDiag(&dbc->h);
    SQLUINTEGER v = 0;
    switch (attribute) {
    case SQL_ATTR_AUTOCOMMIT:
        v = dbc->autocommit;
        break;
    case SQL_ATTR_TXN_ISOLATION:
        v = dbc->isolation;
        break;
    case SQL_ATTR_LOGIN_TIMEOUT:
        v = dbc->loginTimeout;
        break;
    case SQL_ATTR_CONNECTION_DEAD:
        v = dbc->connected ? SQL_CD_FALSE : SQL_CD_TRUE;
        break;
    default:
        return fail(&dbc->h, "HYC00", "Optional feature not implemented");
    }
    if (value)
        *(SQLUINTEGER *)value = v;
    if (length)
        *length = sizeof v;
    return SQL_SUCCESS;
}

/* Only counts the markers: the text itself is not checked, so any text prepares, and preparing
   again replaces the count. */
SQLRETURN SQLPrepare(SQLHSTMT handle, SQLCHAR *text, SQLINTEGER length)
{
    trace("SQLPrepare");
    Stmt *st = (Stmt *)header(handle, TagStmt);
    if (!st)
        return SQL_INVALID_HANDLE;
    clearDiag(&st->h);
    if (!text)
        return fail(&st->h, "HY009", "Invalid use of null pointer");
    const size_t n = length == SQL_NTS ? strlen((const char *)text) : (size_t)(length < 0 ? 0 : length);
    st->markers = countMarkers((const char *)text, n);
    st->prepared = 1;
    return SQL_SUCCESS;
}

/* The count from the last SQLPrepare is all a caller can learn about the parameters here. */
SQLRETURN SQLNumParams(SQLHSTMT handle, SQLSMALLINT *count)
{
    trace("SQLNumParams");
    Stmt *st = (Stmt *)header(handle, TagStmt);
    if (!st)
        return SQL_INVALID_HANDLE;
    clearDiag(&st->h);
    if (!st->prepared)
        return fail(&st->h, "HY010", "Function sequence error");
    if (count)
        *count = st->markers;
    return SQL_SUCCESS;
}

#ifdef NODESCRIBE_EXPORT_DESCRIBE
/* Built only with NODESCRIBE_EXPORT_DESCRIBE, and then every call fails with HYC00, whatever the
   statement or parameter number. */
SQLRETURN SQLDescribeParam(
    SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT *type, SQLULEN *size, SQLSMALLINT *digits, SQLSMALLINT *nullable)
{
    traceNumber("SQLDescribeParam", number);
    Stmt *st = (Stmt *)header(handle, TagStmt);
    if (!st)
        return SQL_INVALID_HANDLE;
    clearDiag(&st->h);
    return fail(&st->h, "HYC00", "Optional feature not implemented");
}
#endif

/* SQL_DROP frees the statement; every other option succeeds and changes nothing, so the statement
   stays prepared with its count. */
SQLRETURN SQLFreeStmt(SQLHSTMT handle, SQLUSMALLINT option)
{
    traceNumber("SQLFreeStmt", option);
    Stmt *st = (Stmt *)header(handle, TagStmt);
    if (!st)
        return SQL_INVALID_HANDLE;
    clearDiag(&st->h);
    if (option == SQL_DROP)
        return freeHandle(SQL_HANDLE_STMT, handle);
    return SQL_SUCCESS;
}

/* The driver manager reads a driver's diagnostics only when it has both
 * SQLGetDiagField and SQLGetDiagRec; with one alone it reports its own HY000. */
SQLRETURN SQLGetDiagField(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value,
    SQLSMALLINT size, SQLSMALLINT *length)
{
    traceNumber("SQLGetDiagField", field);
    Header *h = header(handle, tagOf(type));
    if (!h)
        return SQL_INVALID_HANDLE;
    /* Record 0 is the header: SQL_DIAG_NUMBER is 1 or 0 as a record exists, and other header
       fields answer SQL_ERROR. */
    if (record == 0) {
        switch (field) {
        case SQL_DIAG_NUMBER:
            if (value)
                *(SQLINTEGER *)value = h->diag.present ? 1 : 0;
            return SQL_SUCCESS;
        case SQL_DIAG_RETURNCODE:
            if (value)
                *(SQLRETURN *)value = h->diag.present ? SQL_ERROR : SQL_SUCCESS;
            return SQL_SUCCESS;
        default:
            return SQL_ERROR;
        }
    }
    /* At most one record exists, so any record past the first, or the first when none was
       recorded, answers SQL_NO_DATA. */
    if (record > 1 || !h->diag.present)
        return SQL_NO_DATA;
    const char *text = NULL;
    switch (field) {
    case SQL_DIAG_SQLSTATE:
        text = h->diag.state;
        break;
    case SQL_DIAG_MESSAGE_TEXT:
        text = h->diag.text;
        break;
    case SQL_DIAG_NATIVE:
        if (value)
            *(SQLINTEGER *)value = 0;
        return SQL_SUCCESS;
    default:
        return SQL_ERROR;
    }
    SQLINTEGER full = 0;
    /* putText writes its own 01004 record over the handle's when the caller's buffer is too small;
       this copy lets the original error be put back. */
    const Diag saved = h->diag;
    const SQLRETURN rc = putText(h, text, value, size, &full);
    h->diag = saved; /* reading a record never replaces it */
    if (length)
        *length = (SQLSMALLINT)full;
    return rc;
}

SQLRETURN SQLGetDiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR *state, SQLINTEGER *native,
    SQLCHAR *text, SQLSMALLINT size, SQLSMALLINT *length)
{
    traceNumber("SQLGetDiagRec", record);
    Header *h = header(handle, tagOf(type));
    if (!h)
        return SQL_INVALID_HANDLE;
    /* Records are numbered from 1, so 0 or a negative number is an error, with no diagnostic
       recorded. */
    if (record < 1)
        return SQL_ERROR;
    if (record > 1 || !h->diag.present)
        return SQL_NO_DATA;
    /* The five-character state is copied with its terminator, so the caller's state buffer must
       hold six bytes. */
    if (state)
        memcpy(state, h->diag.state, 6);
    if (native)
        *native = 0;
    SQLINTEGER full = 0;
    const Diag saved = h->diag;
    /* The message comes from the copy, which stays untouched while putText may record 01004 on the
       handle. */
    const SQLRETURN rc = putText(h, saved.text, text, size, &full);
    h->diag = saved; /* reading a record never replaces it */
    if (length)
        *length = (SQLSMALLINT)full;
    return rc;
}
