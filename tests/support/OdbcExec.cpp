/*
 * ODBC access for tests, made directly against the ODBC API. The constructor allocates an
 * environment and a connection and keeps each handle only once its step succeeds, so the
 * destructor frees just what exists and connected() reports whether the whole chain worked. Each
 * statement call allocates its own statement handle and frees it before returning. On failure it
 * stores the first diagnostic record in m_lastError, which scalar inherits through query. The free
 * functions either work on handles the caller owns or, in onFreshOdbcConnection, build and tear
 * down a whole environment around a callback.
 */
#include "OdbcExec.h"

#include <sql.h>
#include <sqlext.h>

OdbcExec::OdbcExec(const QString &connectionString)
{
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return;
    // Kept before the connection is attempted, so the destructor frees the environment even when
    // the connect below fails.
    m_env = env;
    // ODBC needs the version attribute on the environment before a connection handle can be
    // allocated from it.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)))
        return;
    QByteArray cs = connectionString.toUtf8();
    SQLCHAR out[1024];
    SQLSMALLINT outLen = 0;
    // NOPROMPT makes a connection string that lacks something fail instead of opening a driver
    // dialog; out only receives the completed string and is not read.
    const SQLRETURN rc = SQLDriverConnect(
        dbc, nullptr, reinterpret_cast<SQLCHAR *>(cs.data()), SQL_NTS, out, sizeof out, &outLen, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        recordError(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        return;
    }
    // Set only after success; a failed connect leaves m_dbc null, so every later call answers "not
    // connected".
    m_dbc = dbc;
}

OdbcExec::~OdbcExec()
{
    if (m_dbc) {
        // A connected handle must be disconnected before ODBC lets it be freed.
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    }
    if (m_env)
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
}

void OdbcExec::recordError(short handleType, void *handle)
{
    // Five SQLSTATE characters plus the terminator, which stateOf relies on when it takes
    // characters 1 to 5 of the message.
    SQLCHAR state[6] = { 0 };
    SQLCHAR text[1024] = { 0 };
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    if (SQL_SUCCEEDED(SQLGetDiagRec(handleType, handle, 1, state, &native, text, sizeof text, &len)))
        m_lastError = QStringLiteral("[%1] %2").arg(
            QString::fromLatin1(reinterpret_cast<char *>(state)), QString::fromUtf8(reinterpret_cast<char *>(text)));
    else
        m_lastError = QStringLiteral("unknown ODBC error");
}

bool OdbcExec::exec(const QString &sql)
{
    if (!m_dbc) {
        m_lastError = QStringLiteral("not connected");
        return false;
    }
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt);
    QByteArray text = sql.toUtf8();
    const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS);
    // SQL_NO_DATA counts as success, as ODBC 3 returns it for a searched UPDATE or DELETE that
    // touches no row.
    const bool ok = SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
    if (!ok)
        recordError(SQL_HANDLE_STMT, stmt);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return ok;
}

bool OdbcExec::execAll(const QStringList &statements)
{
    for (const QString &s : statements)
        if (!exec(s))
            return false;
    return true;
}

QList<QList<QVariant>> OdbcExec::query(const QString &sql)
{
    QList<QList<QVariant>> rows;
    if (!m_dbc) {
        m_lastError = QStringLiteral("not connected");
        return rows;
    }
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt);
    QByteArray text = sql.toUtf8();
    if (!SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS))) {
        recordError(SQL_HANDLE_STMT, stmt);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return rows;
    }
    SQLSMALLINT cols = 0;
    SQLNumResultCols(stmt, &cols);
    // Fetching stops at the end of the rows or at an error; rows already gathered are returned
    // either way.
    while (SQL_SUCCEEDED(SQLFetch(stmt))) {
        QList<QVariant> row;
        for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(cols); ++c) {
            QByteArray value;
            char buf[4096];
            SQLLEN ind = 0;
            bool isNull = false;
            // A value longer than buf arrives in pieces: SQLGetData returns SQL_SUCCESS_WITH_INFO
            // while more remains and continues where the last call stopped.
            for (;;) {
                const SQLRETURN rc = SQLGetData(stmt, c, SQL_C_CHAR, buf, sizeof buf, &ind);
                if (rc == SQL_NO_DATA || !SQL_SUCCEEDED(rc))
                    break;
                if (ind == SQL_NULL_DATA) {
                    isNull = true;
                    break;
                }
                // Each full piece holds sizeof buf - 1 bytes, because of the terminator. For a
                // 5000-byte value, the first call reports 5000 and appends 4095; the second
                // reports 905 with SQL_SUCCESS and appends 905, which makes 5000.
                const SQLLEN got = (ind == SQL_NO_TOTAL || ind >= SQLLEN(sizeof buf)) ? SQLLEN(sizeof buf - 1) : ind;
                value.append(buf, int(got));
                if (rc == SQL_SUCCESS)
                    break;
            }
            row.append(isNull ? QVariant() : QVariant(QString::fromUtf8(value)));
        }
        rows.append(row);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return rows;
}

QStringList OdbcExec::schemas()
{
    QStringList out;
    if (!m_dbc) {
        m_lastError = QStringLiteral("not connected");
        return out;
    }
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt);
    // An empty catalog and table name with SQL_ALL_SCHEMAS as the schema is the ODBC form of
    // SQLTables that lists schemas only.
    SQLCHAR none[] = "";
    SQLCHAR all[] = SQL_ALL_SCHEMAS;
    if (!SQL_SUCCEEDED(SQLTables(stmt, none, 0, all, SQL_NTS, none, 0, none, 0))) {
        recordError(SQL_HANDLE_STMT, stmt);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return out;
    }
    while (SQL_SUCCEEDED(SQLFetch(stmt))) {
        char text[256] = { 0 };
        SQLLEN ind = 0;
        // Column 2 of the SQLTables result is TABLE_SCHEM; names longer than 255 bytes are cut.
        SQLGetData(stmt, 2, SQL_C_CHAR, text, sizeof text, &ind);
        out << QString::fromUtf8(text);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return out;
}

QVariant OdbcExec::scalar(const QString &sql)
{
    const auto rows = query(sql);
    // A NULL first value, an empty result and a failed query all give an invalid QVariant; only
    // lastError tells a failure apart.
    if (rows.isEmpty() || rows.first().isEmpty())
        return {};
    return rows.first().first();
}

QString odbcColumnName(void *stmt, int column)
{
    SQLCHAR name[128] = {};
    SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    // The name comes back cut to 127 bytes if it is longer.
    SQLDescribeCol(static_cast<SQLHSTMT>(stmt), SQLUSMALLINT(column), name, sizeof name, &length, &type, &size, &digits,
        &nullable);
    return QString::fromUtf8(reinterpret_cast<char *>(name));
}

QStringList odbcRowValues(void *stmt, int count, const QString &nullText)
{
    QStringList values;
    for (int c = 1; c <= count; ++c) {
        char value[512] = {};
        SQLLEN indicator = 0;
        SQLGetData(static_cast<SQLHSTMT>(stmt), SQLUSMALLINT(c), SQL_C_CHAR, value, sizeof value, &indicator);
        values << (indicator == SQL_NULL_DATA ? nullText : QString::fromUtf8(value));
    }
    return values;
}

QString odbcDiagnostics(short handleType, void *handle)
{
    SQLCHAR state[6] = {};
    SQLCHAR text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // No diagnostic record could be read for the handle.
    if (!SQL_SUCCEEDED(SQLGetDiagRec(handleType, handle, 1, state, &native, text, sizeof text, &length)))
        return QStringLiteral("[?????] no diagnostics");
    return QStringLiteral("[%1] %2").arg(
        QString::fromLatin1(reinterpret_cast<char *>(state)), QString::fromUtf8(reinterpret_cast<char *>(text)));
}

bool onFreshOdbcConnection(const QString &connectionString, bool autocommit,
    const std::function<void(void *dbc, void *stmt)> &work, QString *refused)
{
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    QByteArray cs = connectionString.toUtf8();
    const bool connected = SQL_SUCCEEDED(SQLDriverConnect(
        dbc, nullptr, reinterpret_cast<SQLCHAR *>(cs.data()), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
    if (connected) {
        // Autocommit is changed only when it is turned off, since on is the driver's default.
        if (!autocommit)
            SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
        // The handles are freed right after work returns, so work must not keep them.
        work(dbc, stmt);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SQLDisconnect(dbc);
    } else if (refused) {
        *refused = odbcDiagnostics(SQL_HANDLE_DBC, dbc);
    }
    // The connection handle is freed whether or not the connect succeeded; refused was filled from
    // it beforehand.
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return connected;
}
