#pragma once
// A job of its own on the host stand-in whose statements run in a unit of work
// until it ends it (autocommit off), as a program under commitment control
// holds its changes, and so its locks; and the diagnostics of a statement as
// the program reads them.
#include <QByteArray>
#include <QString>

#include <sql.h>
#include <sqlext.h>

// The first diagnostic record of a statement: its SQLSTATE and message.
struct StatementDiagnostic
{
    QString state;
    QString message;

    static StatementDiagnostic of(SQLHSTMT stmt)
    {
        StatementDiagnostic d;
        SQLCHAR state[6] = { 0 };
        SQLCHAR msg[1024] = { 0 };
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        if (SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_STMT, stmt, 1, state, &native, msg, sizeof msg, &len))) {
            d.state = QString::fromLatin1(reinterpret_cast<char *>(state));
            d.message = QString::fromUtf8(reinterpret_cast<char *>(msg));
        }
        return d;
    }
};

class TransactionJob
{
public:
    struct Result
    {
        bool ok = false;
        QString state;
        QString message;
    };

    // Autocommit: every statement its own unit of work, as the program's default
    // logon runs (commitment control *NONE on the host).
    enum class Commit { AtEnd, Autocommit };

    explicit TransactionJob(const QString &connectionString, Commit commit = Commit::AtEnd)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
        QByteArray cs = connectionString.toUtf8();
        m_connected = SQL_SUCCEEDED(SQLDriverConnect(m_dbc, nullptr, reinterpret_cast<SQLCHAR *>(cs.data()), SQL_NTS,
                          nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))
            && (commit == Commit::Autocommit
                || SQL_SUCCEEDED(SQLSetConnectAttr(
                    m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER)));
    }
    ~TransactionJob()
    {
        if (m_connected) {
            SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
            SQLDisconnect(m_dbc);
        }
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    TransactionJob(const TransactionJob &) = delete;
    TransactionJob &operator=(const TransactionJob &) = delete;

    bool connected() const { return m_connected; }
    // The connection, for statements a test keeps open beside these.
    SQLHDBC handle() const { return m_dbc; }
    // Runs a statement and reads all it returns, as a program reads a result.
    Result exec(const QString &sql) { return run(sql, nullptr); }
    // The same, prepared first with its one marker bound to `value`, as the
    // driver sends a statement with parameters (the extended protocol).
    Result execPrepared(const QString &sql, int value) { return run(sql, &value); }
    // The same without a marker: prepared (SQLPrepare), then executed.
    Result execPrepared(const QString &sql) { return run(sql, nullptr, true); }
    // The first column of the first row a query returns, as text; empty when it fails.
    QString scalar(const QString &sql)
    {
        QString out;
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt);
        QByteArray text = sql.toUtf8();
        if (SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS))
            && SQL_SUCCEEDED(SQLFetch(stmt))) {
            char value[256] = { 0 };
            SQLLEN indicator = 0;
            if (SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_CHAR, value, sizeof value, &indicator))
                && indicator != SQL_NULL_DATA)
                out = QString::fromUtf8(value);
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return out;
    }
    bool commit() { return SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT)); }
    // The same, with what the server answered when it did not commit.
    Result commitWork()
    {
        Result r;
        r.ok = SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT));
        SQLCHAR state[6] = { 0 };
        SQLCHAR msg[1024] = { 0 };
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        if (!r.ok && SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_DBC, m_dbc, 1, state, &native, msg, sizeof msg, &len))) {
            r.state = QString::fromLatin1(reinterpret_cast<char *>(state));
            r.message = QString::fromUtf8(reinterpret_cast<char *>(msg));
        }
        return r;
    }
    bool rollback() { return SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK)); }

private:
    Result run(const QString &sql, int *value, bool prepare = false)
    {
        Result r;
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt);
        QByteArray text = sql.toUtf8();
        SQLINTEGER bound = value ? *value : 0;
        SQLLEN indicator = 0;
        SQLRETURN rc = SQL_ERROR;
        if (!value && !prepare) {
            rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS);
        } else {
            rc = SQLPrepare(stmt, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS);
            if (SQL_SUCCEEDED(rc) && value)
                rc = SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &bound, 0, &indicator);
            if (SQL_SUCCEEDED(rc))
                rc = SQLExecute(stmt);
        }
        while (SQL_SUCCEEDED(rc)) {
            SQLSMALLINT columns = 0;
            SQLNumResultCols(stmt, &columns);
            if (columns == 0)
                break;
            rc = SQLFetch(stmt);
            if (rc == SQL_NO_DATA) {
                rc = SQL_SUCCESS;
                break;
            }
        }
        r.ok = SQL_SUCCEEDED(rc);
        if (!r.ok) {
            const StatementDiagnostic d = StatementDiagnostic::of(stmt);
            r.state = d.state;
            r.message = d.message;
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return r;
    }

    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    bool m_connected = false;
};
