// A statement's further results: the cursor at the end of one result's rows
// moves its statement to the next and hands it on.
#include "AdoServerCursor.h"

#include "AdoFetchWorker.h"
#include <ombRuntime/AdoConnection.h>

void AdoServerCursor::endOfRows()
{
    if (m_keepFollowing && m_stmt != SQL_NULL_HSTMT && moveToNextResult())
        return;
    close();
}

bool AdoServerCursor::moveToNextResult()
{
    settle();
    m_ahead = Ahead::None;
    m_worker.reset();
    m_readAhead = false;
    m_exhausted = true;
    if (m_stmt == SQL_NULL_HSTMT)
        return false;
    // The next result is described and bound afresh by its own cursor: none
    // of this one's arrays may stay tied to the statement.
    SQLFreeStmt(m_stmt, SQL_UNBIND);
    SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
    SQLSetStmtAttr(m_stmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
    for (;;) {
        const SQLRETURN rc = SQLMoreResults(m_stmt);
        if (!AdoOdbc::succeeded(rc)) {
            if (rc != SQL_NO_DATA && m_connection)
                for (const AdoError &e : AdoOdbc::diagnostics(SQL_HANDLE_STMT, m_stmt, true))
                    m_connection->Errors().append(e);
            close();
            return false;
        }
        // A later result's warnings (a procedure's SQL0466) are the statement's too.
        if (rc == SQL_SUCCESS_WITH_INFO && m_connection)
            for (const AdoError &e : AdoOdbc::diagnostics(SQL_HANDLE_STMT, m_stmt, false))
                m_connection->Errors().append(e);
        SQLSMALLINT cols = 0;
        SQLNumResultCols(m_stmt, &cols);
        if (cols > 0) {
            m_following = true;
            return true;
        }
    }
}

SQLHSTMT AdoServerCursor::release()
{
    settle();
    const SQLHSTMT stmt = m_stmt;
    if (stmt != SQL_NULL_HSTMT && m_connection)
        m_connection->unregisterCursor(this);
    m_stmt = SQL_NULL_HSTMT;
    m_following = false;
    m_exhausted = true;
    return stmt;
}
