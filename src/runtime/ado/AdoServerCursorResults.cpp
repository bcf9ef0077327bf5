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

SQLRETURN AdoServerCursor::fetchAheadSetNow()
{
    if (!m_fetchThread)
        return fetchRowset(true);
    AdoFetchWorker &w = worker();
    w.start([this] { return fetchRowset(true); });
    return w.wait();
}

bool AdoServerCursor::holdFailed()
{
    m_heldFailure = std::current_exception();
    return false;
}

bool AdoServerCursor::holdRest(qint64 bound, const std::function<bool(qint64 rows, qint64 bytes)> &step)
{
    settle();
    m_readAhead = false;
    if (m_heldFailure || m_lost)
        return false;
    if (m_heldAll || m_following || m_stmt == SQL_NULL_HSTMT || m_exhausted)
        return m_heldAll || m_following || (m_exhausted && !m_lost);
    try {
        if (!m_bound) {
            // The block in hand stays the one read; the rows after it are read
            // into blocks of their own, each with its long texts.
            std::vector<QList<QVariant>> rows = std::move(m_rows);
            QByteArray longText = std::move(m_longText);
            const long blockRows = m_blockRows;
            const auto restore = [&] {
                m_rows = std::move(rows);
                m_longText = std::move(longText);
                m_blockRows = blockRows;
            };
            try {
                while (m_heldBytes <= bound && m_stmt != SQL_NULL_HSTMT && !m_exhausted) {
                    m_rows.clear();
                    m_longText = QByteArray();
                    if (fetchByGetData(m_lastRequest) == 0)
                        break;
                    holdValueRows();
                    if (step && !step(m_heldRows, m_heldBytes))
                        break;
                }
            } catch (...) {
                restore();
                throw;
            }
            restore();
            m_heldAll = m_exhausted && !m_lost;
            return m_heldAll;
        }
        // A rowset fetched ahead already is the next one.
        if (m_ahead == Ahead::Ready) {
            m_ahead = Ahead::None;
            const SQLRETURN rc = m_aheadRc;
            if (!fetchedRows(rc)) {
                m_heldAll = true;
                return true;
            }
            holdAheadSet(long(m_fetched));
            if (step && !step(m_heldRows, m_heldBytes)) {
                bindAheadSet();
                return false;
            }
        }
        if (m_arraySize < 1) {
            m_arraySize = rowsetFor(m_lastRequest);
            if (!m_rowByRow)
                SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(m_arraySize)), 0);
        }
        for (;;) {
            // The second set of arrays takes each rowset: the set in hand is still being read.
            bindAheadSet();
            if (m_heldBytes > bound)
                return false;
            m_fetched = 0;
            const SQLRETURN rc = fetchAheadSetNow();
            if (!fetchedRows(rc)) {
                m_heldAll = true;
                return true;
            }
            holdAheadSet(long(m_fetched));
            // The step may let the event loop run, and the connection close the statement.
            if ((step && !step(m_heldRows, m_heldBytes)) || m_stmt == SQL_NULL_HSTMT) {
                if (m_stmt != SQL_NULL_HSTMT)
                    bindAheadSet();
                return false;
            }
        }
    } catch (...) {
        return holdFailed();
    }
}

void AdoServerCursor::holdAheadSet(long rows)
{
    HeldRowset h;
    h.rows = rows;
    h.capacity = m_aheadCapacity;
    h.data.reserve(m_cols.size());
    h.ind.reserve(m_cols.size());
    h.whole.reserve(m_cols.size());
    for (AdoColumn &c : m_cols) {
        h.bytes += qint64(c.aheadData.capacity()) + qint64(c.aheadInd.capacity() * sizeof(SQLLEN));
        for (const auto &w : c.aheadWhole)
            h.bytes += w.second.size();
        h.data.push_back(std::exchange(c.aheadData, {}));
        h.ind.push_back(std::exchange(c.aheadInd, {}));
        h.whole.push_back(std::exchange(c.aheadWhole, {}));
    }
    h.status = std::exchange(m_aheadStatus, {});
    h.bytes += qint64(h.status.capacity() * sizeof(SQLUSMALLINT));
    // The statement's bindings still point into these arrays: bindAheadSet
    // gives it fresh ones before its next fetch.
    m_aheadCapacity = 0;
    m_heldBytes += h.bytes;
    m_heldRows += rows;
    m_held.push_back(std::move(h));
}

void AdoServerCursor::holdValueRows()
{
    HeldRowset h;
    h.rows = long(m_rows.size());
    h.bytes = m_longText.capacity();
    for (const QList<QVariant> &row : m_rows) {
        h.bytes += qint64(sizeof(QList<QVariant>)) + row.size() * qint64(sizeof(QVariant));
        for (const QVariant &v : row) {
            if (v.typeId() == QMetaType::QString)
                h.bytes += 2 * static_cast<const QString *>(v.constData())->size();
            else if (v.typeId() == QMetaType::QByteArray)
                h.bytes += static_cast<const QByteArray *>(v.constData())->size();
        }
    }
    h.valueRows = std::exchange(m_rows, {});
    h.longText = std::exchange(m_longText, {});
    m_heldBytes += h.bytes;
    m_heldRows += h.rows;
    m_held.push_back(std::move(h));
}

long AdoServerCursor::takeHeld(long n)
{
    HeldRowset h = std::move(m_held.front());
    m_held.pop_front();
    m_heldBytes -= h.bytes;
    m_heldRows -= h.rows;
    if (!m_bound) {
        m_rows = std::move(h.valueRows);
        m_longText = std::move(h.longText);
        return long(m_rows.size());
    }
    // Never the set the statement writes into: holdRest left its bindings on the other one.
    for (size_t i = 0; i < m_cols.size(); ++i) {
        AdoColumn &c = m_cols[i];
        c.data = std::move(h.data[i]);
        c.ind = std::move(h.ind[i]);
        c.whole = std::move(h.whole[i]);
    }
    m_status = std::move(h.status);
    m_capacity = h.capacity;
    m_rowsetRows = h.rows;
    m_base = 0;
    return std::min(n, h.rows);
}
