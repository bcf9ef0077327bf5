#pragma once
// The program user's job as the program holds it while it works: one ODBC
// connection through the data source (the driver reading a CALL's cursors
// itself, its own cursors a block at a time) with autocommit off, and
// statements that stay open while others run on the same connection.
#include "OdbcExec.h"
#include "TransactionJob.h"

#include <QString>
#include <QStringList>

#include <sql.h>
#include <sqlext.h>

class OwnerJob : public TransactionJob
{
public:
    explicit OwnerJob(const QString &connectionString)
        : TransactionJob(connectionString)
    {
    }
    ~OwnerJob()
    {
        for (SQLHSTMT stmt : m_open)
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    }

    // A statement left open after `read` rows of its first result; null when
    // it failed (*error its diagnostics).
    SQLHSTMT open(const QString &sql, int read, QString *error)
    {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, handle(), &stmt);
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
        SQLAllocHandle(SQL_HANDLE_STMT, handle(), &stmt);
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
    // The first column of every row of a query, as text (NULL empty).
    QStringList rows(const QString &sql, QString *error = nullptr)
    {
        QStringList out;
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, handle(), &stmt);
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

private:
    QList<SQLHSTMT> m_open;
    SQLINTEGER m_bound = 0;
    SQLLEN m_indicator = 0;
};
