#pragma once
// The program user's job as the program holds it while it works: one ODBC
// connection through the data source (the driver reading a CALL's cursors
// itself, its own cursors a block at a time) with autocommit off, statements
// that stay open while others run on the same connection.
#include "OdbcExec.h"
#include "TransactionJob.h"

#include <QString>
#include <QStringList>

#include <sql.h>
#include <sqlext.h>

class OwnerJob
{
public:
    explicit OwnerJob(const QString &connectionString)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
        QByteArray cs = connectionString.toUtf8();
        m_connected = SQL_SUCCEEDED(SQLDriverConnect(m_dbc, nullptr, reinterpret_cast<SQLCHAR *>(cs.data()), SQL_NTS,
                          nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))
            && SQL_SUCCEEDED(SQLSetConnectAttr(
                m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER));
    }
    ~OwnerJob()
    {
        for (SQLHSTMT stmt : m_open)
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        if (m_connected) {
            SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
            SQLDisconnect(m_dbc);
        }
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    OwnerJob(const OwnerJob &) = delete;
    OwnerJob &operator=(const OwnerJob &) = delete;

    bool connected() const { return m_connected; }

    // A statement left open after `read` rows of its first result; null when
    // it failed (*error its diagnostics).
    SQLHSTMT open(const QString &sql, int read, QString *error)
    {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt);
        QByteArray text = sql.toUtf8();
        SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS);
        for (int i = 0; i < read && SQL_SUCCEEDED(rc); ++i)
            rc = SQLFetch(stmt);
        if (!SQL_SUCCEEDED(rc)) {
            *error = StatementDiagnostic::of(stmt).message;
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            return SQL_NULL_HSTMT;
        }
        m_open << stmt;
        return stmt;
    }
    // A statement prepared and run once with its one marker bound to `value`,
    // kept to run again (run); null when it failed (*error its diagnostics).
    SQLHSTMT prepare(const QString &sql, int value, QString *error)
    {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt);
        m_open << stmt;
        QByteArray text = sql.toUtf8();
        if (!SQL_SUCCEEDED(SQLPrepare(stmt, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS))) {
            *error = StatementDiagnostic::of(stmt).message;
            return SQL_NULL_HSTMT;
        }
        if (!run(stmt, value, error))
            return SQL_NULL_HSTMT;
        return stmt;
    }
    // A prepared statement run again with its marker bound to `value`.
    bool run(SQLHSTMT stmt, int value, QString *error)
    {
        m_bound = value;
        m_indicator = 0;
        SQLRETURN rc
            = SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &m_bound, 0, &m_indicator);
        if (SQL_SUCCEEDED(rc))
            rc = SQLExecute(stmt);
        // (A searched UPDATE of no row answers SQL_NO_DATA.)
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
            *error = StatementDiagnostic::of(stmt).message;
            return false;
        }
        SQLFreeStmt(stmt, SQL_CLOSE);
        return true;
    }
    // The rows an open statement gives from where it stands to its end:
    // their count and the sum of their first column; -1 rows where a fetch
    // failed (*error its diagnostics).
    std::pair<int, qint64> readOn(SQLHSTMT stmt, QString *error)
    {
        int rows = 0;
        qint64 sum = 0;
        SQLRETURN rc;
        while (SQL_SUCCEEDED(rc = SQLFetch(stmt))) {
            SQLBIGINT value = 0;
            SQLLEN indicator = 0;
            SQLGetData(stmt, 1, SQL_C_SBIGINT, &value, 0, &indicator);
            ++rows;
            sum += value;
        }
        if (rc != SQL_NO_DATA) {
            *error = StatementDiagnostic::of(stmt).message;
            return { -1, 0 };
        }
        return { rows, sum };
    }
    // A statement run whole on a statement of its own: empty, or its error.
    QString exec(const QString &sql)
    {
        QString error;
        rows(sql, &error);
        return error;
    }
    // The first column of every row of a query, as text (NULL empty).
    QStringList rows(const QString &sql, QString *error = nullptr)
    {
        QStringList out;
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt);
        QByteArray text = sql.toUtf8();
        SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS);
        SQLSMALLINT columns = 0;
        if (SQL_SUCCEEDED(rc))
            SQLNumResultCols(stmt, &columns);
        while (SQL_SUCCEEDED(rc) && columns > 0 && SQL_SUCCEEDED(rc = SQLFetch(stmt)))
            out << odbcRowValues(stmt, 1, QString()).value(0);
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA && error)
            *error = StatementDiagnostic::of(stmt).message;
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return out;
    }
    // COMMIT: empty, or what the server answered instead.
    QString commit()
    {
        if (SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT)))
            return QString();
        return odbcDiagnostics(SQL_HANDLE_DBC, m_dbc);
    }

private:
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    bool m_connected = false;
    QList<SQLHSTMT> m_open;
    SQLINTEGER m_bound = 0;
    SQLLEN m_indicator = 0;
};
