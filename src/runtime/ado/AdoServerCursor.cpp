#include "AdoServerCursor.h"
#include "AdoFetchWorker.h"
#include <ombRuntime/AdoTimestamp.h>

#include "AdoParameterBuffers.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/RunningStatements.h>

#include <QRegularExpression>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <odbcinst.h>

// The server cursor's statement: describing and binding its columns and
// fetching its rowsets, on a second thread when asked. How each column is
// read is AdoColumn's; each value as the fields read it, bound or read value
// by value, is in AdoCursorValues.cpp.

namespace {

// The bound arrays of one rowset hold about this much, and at most this many
// rows: a narrow result comes in a few hundred fetches per million rows, each
// of which costs two thread hand-overs when the rows are read ahead.
constexpr std::size_t kRowsetBytes = 1 << 20;
constexpr long kMaxRowsetRows = 4000;

} // namespace

AdoServerCursor::AdoServerCursor(
    std::shared_ptr<AdoConnection> connection, SQLHSTMT stmt, std::shared_ptr<AdoParameterBuffers> params)
    : m_connection(std::move(connection))
    , m_stmt(stmt)
    , m_params(std::move(params))
{
    if (m_connection) {
        m_connection->registerCursor(this);
        m_fetchCancel = m_connection->fetchCancel();
    }
    describe();
}

AdoServerCursor::~AdoServerCursor()
{
    close();
}

void AdoServerCursor::settle() const
{
    if (m_ahead == Ahead::Running) {
        m_aheadRc = m_worker->wait();
        m_ahead = Ahead::Ready;
    }
}

void AdoServerCursor::setReadAhead(bool on)
{
    if (!on) {
        settle();
        m_readAhead = false;
        return;
    }
    // SQLGetData reads the current row: rows read value by value cannot be fetched ahead.
    m_readAhead = m_bound;
    if (m_readAhead && m_ahead == Ahead::None && m_stmt != SQL_NULL_HSTMT && !m_exhausted && m_rowsetRows > 0)
        startAhead();
}

void AdoServerCursor::close()
{
    settle();
    m_ahead = Ahead::None; // a rowset read ahead is lost with the statement
    m_worker.reset();
    m_readAhead = false;
    if (m_stmt != SQL_NULL_HSTMT) {
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
        m_stmt = SQL_NULL_HSTMT;
        if (m_connection)
            m_connection->unregisterCursor(this);
    }
    m_exhausted = true;
}

void AdoServerCursor::abandon()
{
    settle();
    if (!m_exhausted)
        m_lost = true;
    close();
}

long AdoServerCursor::odbcCursorType() const
{
    SQLULEN v = SQL_CURSOR_FORWARD_ONLY;
    settle();
    // A rowset read ahead keeps its diagnostics on the statement until it is taken.
    if (m_stmt && m_ahead == Ahead::None)
        SQLGetStmtAttr(m_stmt, SQL_ATTR_CURSOR_TYPE, &v, 0, nullptr);
    return long(v);
}

void AdoServerCursor::describe()
{
    SQLSMALLINT n = 0;
    SQLNumResultCols(m_stmt, &n);
    m_cols.resize(n);
    m_columnCount = int(n);
    // SQLite keeps dates as text of any shape, and its driver turns text that is
    // no date into NULL when asked for a date structure; reading the text keeps
    // such a value visible as one that cannot be delivered.
    const bool textDates = m_connection && m_connection->isSqlite();
    // psqlODBC's structures make up a day for a date or timestamp it cannot
    // parse (see omb::datesReadAsText); its text tells such a value apart.
    const bool psqlodbc = m_connection && !textDates && omb::datesReadAsText(SQLHDBC(m_connection->handle()));
    // SQLite also keeps a number column's values as they were given (1.75 or
    // a text in an INTEGER column), and its driver turns them into the bound
    // number without a warning (1, or NULL for a text). Its numbers come as
    // text from the database in any case, so reading that text costs the
    // driver's own conversion and no more, and shows what is stored.
    const bool textNumbers = textDates;
    for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(n); ++i) {
        AdoColumn &c = m_cols[i - 1];
        SQLCHAR name[512] = { 0 };
        SQLSMALLINT nameLen = 0;
        SQLDescribeCol(m_stmt, i, name, sizeof name, &nameLen, &c.sqlType, &c.size, &c.digits, &c.nullable);
        c.name = QString::fromUtf8(reinterpret_cast<char *>(name), qMin<int>(nameLen, sizeof name - 1));
        auto text = [&](SQLUSMALLINT field) {
            char buf[512] = { 0 };
            SQLSMALLINT len = 0;
            if (!AdoOdbc::succeeded(SQLColAttribute(m_stmt, i, field, buf, sizeof buf, &len, nullptr)))
                return QString();
            return QString::fromUtf8(buf, qMin<int>(len, sizeof buf - 1));
        };
        auto number = [&](SQLUSMALLINT field, SQLLEN fallback) {
            SQLLEN v = fallback;
            if (!AdoOdbc::succeeded(SQLColAttribute(m_stmt, i, field, nullptr, 0, nullptr, &v)))
                return fallback;
            return v;
        };
        c.typeName = text(SQL_DESC_TYPE_NAME);
        c.baseColumn = text(SQL_DESC_BASE_COLUMN_NAME);
        c.baseTable = text(SQL_DESC_BASE_TABLE_NAME);
        c.baseSchema = text(SQL_DESC_SCHEMA_NAME);
        c.baseCatalog = text(SQL_DESC_CATALOG_NAME);
        c.isUnsigned = number(SQL_DESC_UNSIGNED, SQL_FALSE) == SQL_TRUE
            && (c.sqlType == SQL_INTEGER || c.sqlType == SQL_SMALLINT || c.sqlType == SQL_BIGINT
                || c.sqlType == SQL_TINYINT);
        c.autoIncrement = number(SQL_DESC_AUTO_UNIQUE_VALUE, SQL_FALSE) == SQL_TRUE;
        c.updatable = number(SQL_DESC_UPDATABLE, SQL_ATTR_READWRITE_UNKNOWN);
        // The local work database keeps Jet's types, and the files made from it
        // (the saved job log) what they were.
        if (textNumbers && !m_connection->isLocalDatabase())
            adoDescribe(c, adoSqliteType(c));
        else
            adoDescribe(c);
        c.chooseReading(textDates, psqlodbc, textNumbers);
    }
    const auto firstDeferred
        = std::find_if(m_cols.begin(), m_cols.end(), [](const AdoColumn &c) { return c.deferred; });
    if (firstDeferred == m_cols.end()) {
        // SQLite keeps text and bytes longer than their declared size, and its
        // driver cannot position within a rowset it streams: a value cut to
        // its buffer is read whole only while its row is the current one.
        m_rowByRow = m_connection && m_connection->isSqlite()
            && std::any_of(m_cols.begin(), m_cols.end(), [](const AdoColumn &c) { return c.mayBeCut(); });
        return;
    }
    m_bound = false;
    // Unless the driver reads any column, SQLGetData reaches only columns after
    // the last bound one: every column after a long one waits too. The deferred
    // columns are read in column order, which every driver allows.
    SQLUINTEGER extensions = 0;
    if (!m_connection
        || !AdoOdbc::succeeded(SQLGetInfo(
            SQLHDBC(m_connection->handle()), SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions, nullptr))
        || !(extensions & SQL_GD_ANY_COLUMN))
        for (auto it = firstDeferred; it != m_cols.end(); ++it)
            it->deferred = true;
}

void AdoServerCursor::bindColumns(long n)
{
    m_capacity = n;
    m_bindingsOnAhead = false;
    m_status.assign(size_t(n), SQL_ROW_NOROW);
    for (AdoColumn &c : m_cols) {
        if (c.deferred)
            continue;
        c.data.assign(size_t(c.bufLen) * size_t(n), 0);
        c.ind.assign(size_t(n), 0);
    }
    if (m_rowByRow) {
        // The rows are copied into the arrays from the one row bound.
        if (!m_singleBound)
            bindSingle();
        return;
    }
    SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
    SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_STATUS_PTR, m_status.data(), 0);
    SQLSetStmtAttr(m_stmt, SQL_ATTR_ROWS_FETCHED_PTR, &m_fetched, 0);
    for (size_t i = 0; i < m_cols.size(); ++i) {
        AdoColumn &c = m_cols[i];
        if (!c.deferred)
            SQLBindCol(m_stmt, SQLUSMALLINT(i + 1), c.cType, c.data.data(), c.bufLen, c.ind.data());
    }
}

void AdoServerCursor::bindSingle()
{
    m_singleBound = true;
    m_arraySize = 0;
    constexpr std::size_t line = 64;
    const auto aligned = [](std::size_t at) { return (at + 7) & ~std::size_t(7); };
    std::size_t at = kSingleFetchedAt + sizeof(SQLULEN);
    for (AdoColumn &c : m_cols) {
        if (c.deferred)
            continue;
        c.singleIndAt = at;
        at += sizeof(SQLLEN);
    }
    for (AdoColumn &c : m_cols) {
        if (c.deferred)
            continue;
        c.singleAt = at;
        at = aligned(at + std::size_t(c.bufLen));
    }
    // A line before for the alignment, one after to keep the next block off it.
    m_singleBlock.assign(at + 2 * line, 0);
    const auto base = reinterpret_cast<std::uintptr_t>(m_singleBlock.data());
    m_single = m_singleBlock.data() + ((line - base % line) % line);
    SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
    SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
    SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_STATUS_PTR, m_single + kSingleStatusAt, 0);
    SQLSetStmtAttr(m_stmt, SQL_ATTR_ROWS_FETCHED_PTR, m_single + kSingleFetchedAt, 0);
    for (size_t i = 0; i < m_cols.size(); ++i) {
        AdoColumn &c = m_cols[i];
        if (c.deferred)
            continue;
        SQLBindCol(m_stmt, SQLUSMALLINT(i + 1), c.cType, m_single + c.singleAt, c.bufLen,
            reinterpret_cast<SQLLEN *>(m_single + c.singleIndAt));
    }
}

long AdoServerCursor::fetchBlock(long n)
{
    if (n < 1)
        n = 1;
    const long previous = m_blockRows;
    m_blockRows = 0;
    m_rows.clear();
    if (m_exhausted || m_stmt == SQL_NULL_HSTMT || m_cols.empty())
        return 0;
    // Ending the program stops every read here, between fetches, whatever
    // ends the fetch itself (see RunningStatements).
    if (RunningStatements::readingStopped())
        raiseStopped();
    m_blockRows = m_bound ? fetchBound(n, previous) : fetchByGetData(n);
    return m_blockRows;
}

long AdoServerCursor::rowsetFor(long n)
{
    if (m_ownFetchSize < 0) {
        m_ownFetchSize = 0;
        if (m_connection && !m_connection->isSqlite()) {
            static const QRegularExpression fetchKey(
                QStringLiteral("(^|;)\\s*Fetch\\s*="), QRegularExpression::CaseInsensitiveOption);
            static const QRegularExpression dsnKey(QStringLiteral("(^|;)\\s*(DSN|Data Source)\\s*=\\s*([^;]*)"),
                QRegularExpression::CaseInsensitiveOption);
            const QString cs = m_connection->ConnectionString();
            bool own = cs.contains(fetchKey);
            if (const QRegularExpressionMatch m = dsnKey.match(cs); !own && m.hasMatch()) {
                char buf[64] = { 0 };
                const QByteArray dsn = m.captured(3).trimmed().toUtf8();
                own = SQLGetPrivateProfileString(dsn.constData(), "Fetch", "\x01", buf, sizeof buf, "odbc.ini") > 0
                    && buf[0] != '\x01';
            }
            m_ownFetchSize = own ? 1 : 0;
        }
    }
    if (m_ownFetchSize == 1)
        return n;
    std::size_t rowBytes = sizeof(SQLUSMALLINT);
    for (const AdoColumn &c : m_cols)
        if (!c.deferred)
            rowBytes += std::size_t(c.bufLen) + sizeof(SQLLEN);
    const long fits = long(kRowsetBytes / rowBytes);
    return std::max(n, std::min(fits, kMaxRowsetRows));
}

long AdoServerCursor::fetchBound(long n, long previous)
{
    // The rest of the last rowset first.
    if (previous > 0 && m_base + previous < m_rowsetRows) {
        m_base += previous;
        return std::min(n, m_rowsetRows - m_base);
    }
    m_base = 0;
    m_rowsetRows = 0;
    if (m_ahead != Ahead::None) {
        settle();
        m_ahead = Ahead::None;
        swapSets();
        return finishFetch(m_aheadRc, n);
    }
    // The set the statement writes into becomes the one read.
    if (m_bindingsOnAhead)
        swapSets();
    const long rows = rowsetFor(n);
    if (rows > m_capacity)
        bindColumns(rows);
    if (rows != m_arraySize) {
        if (!m_rowByRow)
            SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(rows)), 0);
        m_arraySize = rows;
    }
    m_fetched = 0;
    return finishFetch(fetchNow(), n);
}

template <class Fetch> SQLRETURN AdoServerCursor::firstFetchOr(const Fetch &fetch)
{
    if (m_fetchedOnce) {
        // A later fetch may scan for long on the server (psqlODBC's FETCH of
        // a block): ended as the connection's driver allows.
        const RunningStatements::FetchGuard later(m_stmt, m_fetchCancel);
        return fetch();
    }
    m_fetchedOnce = true;
    // The statement's work may all be here (SQLite steps a query first in
    // its first fetch: an aggregate, a sort), and no row is in it yet, so
    // ending the program cancels it as it does an execute; psqlODBC reads the
    // blocks after the execute's rows here, each a FETCH that may scan long,
    // which is ended as a later fetch's.
    const RunningStatements::FirstFetchGuard first(m_stmt, m_fetchCancel);
    return fetch();
}

SQLRETURN AdoServerCursor::fetchNow()
{
    if (!m_fetchThread)
        return fetchRowset(false);
    AdoFetchWorker &w = worker();
    w.start([this] { return fetchRowset(false); });
    return w.wait();
}

SQLRETURN AdoServerCursor::fetchRowset(bool aheadSet)
{
    // Perhaps on the worker thread, which cannot raise: finishFetch does.
    if (RunningStatements::readingStopped())
        return kStopped;
    if (!m_rowByRow) {
        const SQLRETURN rc = firstFetchOr([this] { return SQLFetchScroll(m_stmt, SQL_FETCH_NEXT, 0); });
        readTruncated(rc, aheadSet);
        if (AdoOdbc::succeeded(rc))
            structsFromText(aheadSet, long(m_fetched));
        return rc;
    }
    std::vector<SQLUSMALLINT> &status = aheadSet ? m_aheadStatus : m_status;
    for (AdoColumn &c : m_cols)
        (aheadSet ? c.aheadWhole : c.whole).clear();
    SQLRETURN result = SQL_NO_DATA;
    long r = 0;
    for (; r < m_arraySize; ++r) {
        if (RunningStatements::readingStopped()) {
            m_fetched = 0;
            return kStopped;
        }
        const SQLRETURN rc = firstFetchOr([this] { return SQLFetchScroll(m_stmt, SQL_FETCH_NEXT, 0); });
        if (rc == SQL_NO_DATA)
            break;
        if (!AdoOdbc::succeeded(rc)) {
            // The rowset fails as a whole, as one fetch of all its rows would.
            m_fetched = 0;
            return rc;
        }
        if (result != SQL_SUCCESS_WITH_INFO)
            result = rc;
        std::memcpy(&status[size_t(r)], m_single + kSingleStatusAt, sizeof(SQLUSMALLINT));
        for (size_t i = 0; i < m_cols.size(); ++i) {
            AdoColumn &c = m_cols[i];
            if (c.deferred)
                continue;
            SQLLEN ind;
            std::memcpy(&ind, m_single + c.singleIndAt, sizeof ind);
            (aheadSet ? c.aheadInd : c.ind)[size_t(r)] = ind;
            if (ind == SQL_NULL_DATA)
                continue;
            const bool cut = c.mayBeCut() && c.cutToBuffer(ind);
            // Character data needs only its length; the rest of the buffer is never read.
            const SQLLEN bytes = c.mayBeCut() && !cut ? ind : c.bufLen;
            std::memcpy((aheadSet ? c.aheadData : c.data).data() + size_t(r) * size_t(c.bufLen), m_single + c.singleAt,
                size_t(bytes));
            QByteArray value;
            if (cut && readWhole(SQLUSMALLINT(i + 1), c.cType, value))
                (aheadSet ? c.aheadWhole : c.whole).emplace(r, std::move(value));
        }
    }
    m_fetched = SQLULEN(r);
    structsFromText(aheadSet, r);
    return result;
}

void AdoServerCursor::structsFromText(bool aheadSet, long rows)
{
    // Every row fetched, whatever its status: a row in error is never read,
    // and no row's text may stay to be read as a structure.
    for (size_t i = 0; i < m_cols.size(); ++i) {
        AdoColumn &c = m_cols[i];
        if (!c.structFromText || c.deferred)
            continue;
        std::vector<SQLLEN> &ind = aheadSet ? c.aheadInd : c.ind;
        char *const data = (aheadSet ? c.aheadData : c.data).data();
        std::unordered_map<long, QByteArray> &serverTexts = aheadSet ? c.aheadWhole : c.whole;
        serverTexts.clear();
        for (long r = 0; r < std::min(rows, long(ind.size())); ++r) {
            if (ind[size_t(r)] == SQL_NULL_DATA)
                continue;
            char *const p = data + size_t(r) * size_t(c.bufLen);
            // A value no structure holds keeps the zeroed structure, and the
            // server's text where it is known (boundValue).
            omb::DriverDateText reading = driverDate(c, SQLUSMALLINT(i + 1), r, p, ind[size_t(r)]);
            if (reading.kind == omb::DriverDateText::Kind::ServerText)
                serverTexts.emplace(r, std::move(reading.text));
            const TIMESTAMP_STRUCT t
                = reading.kind == omb::DriverDateText::Kind::Struct ? reading.t : TIMESTAMP_STRUCT {};
            if (c.readAs == AdoColumn::ReadAs::Date) {
                const DATE_STRUCT d { t.year, t.month, t.day };
                std::memcpy(p, &d, sizeof d);
                ind[size_t(r)] = SQLLEN(sizeof d);
            } else {
                std::memcpy(p, &t, sizeof t);
                ind[size_t(r)] = SQLLEN(sizeof t);
            }
        }
    }
}

void AdoServerCursor::readTruncated(SQLRETURN rc, bool aheadSet)
{
    for (AdoColumn &c : m_cols)
        (aheadSet ? c.aheadWhole : c.whole).clear();
    if (!AdoOdbc::succeeded(rc))
        return;
    const std::vector<SQLUSMALLINT> &status = aheadSet ? m_aheadStatus : m_status;
    const long rows = std::min(long(m_fetched), long(status.size()));
    for (long r = 0; r < rows; ++r) {
        if (status[size_t(r)] == SQL_ROW_ERROR || status[size_t(r)] == SQL_ROW_NOROW)
            continue;
        bool positioned = false;
        for (size_t i = 0; i < m_cols.size(); ++i) {
            AdoColumn &c = m_cols[i];
            if (!c.mayBeCut() || !c.cutToBuffer((aheadSet ? c.aheadInd : c.ind)[size_t(r)]))
                continue;
            // SQLGetData reads the row SQLSetPos positions on within the rowset.
            if (!positioned
                && !AdoOdbc::succeeded(SQLSetPos(m_stmt, SQLSETPOSIROW(r + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE)))
                return; // the driver cannot: those values stay undeliverable
            positioned = true;
            QByteArray bytes;
            if (readWhole(SQLUSMALLINT(i + 1), c.cType, bytes))
                (aheadSet ? c.aheadWhole : c.whole).emplace(r, std::move(bytes));
        }
    }
}

bool AdoServerCursor::readWhole(SQLUSMALLINT number, SQLSMALLINT cType, QByteArray &out) const
{
    char buf[16384];
    const SQLLEN room = SQLLEN(sizeof buf) - (cType == SQL_C_BINARY ? 0 : 1);
    out.clear();
    for (bool first = true;; first = false) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(m_stmt, number, cType, buf, SQLLEN(sizeof buf), &ind);
        if (rc == SQL_NO_DATA)
            return !first;
        if (!AdoOdbc::succeeded(rc) || ind == SQL_NULL_DATA)
            return false;
        if (first && ind != SQL_NO_TOTAL)
            out.reserve(qsizetype(ind));
        out.append(buf, qsizetype(ind == SQL_NO_TOTAL || ind > room ? room : ind));
        if (rc == SQL_SUCCESS)
            return true;
    }
}

bool AdoServerCursor::fetchedRows(SQLRETURN rc)
{
    if (rc == kStopped || (!AdoOdbc::succeeded(rc) && rc != SQL_NO_DATA && RunningStatements::readingStopped()))
        raiseStopped();
    if (rc == SQL_NO_DATA) {
        endOfRows();
        return false;
    }
    AdoOdbc::check(rc, SQL_HANDLE_STMT, m_stmt, m_connection.get(), QStringLiteral("Fetch"));
    return true;
}

long AdoServerCursor::finishFetch(SQLRETURN rc, long n)
{
    if (!fetchedRows(rc))
        return 0;
    m_rowsetRows = long(m_fetched);
    if (m_readAhead && m_rowsetRows > 0)
        startAhead();
    return std::min(n, m_rowsetRows);
}

void AdoServerCursor::raiseStopped()
{
    AdoOdbc::raise(AdoErrorCode::adErrOperationCancelled, QString::fromUtf8(RunningStatements::stoppedText()),
        QStringLiteral("ADODB.Recordset"));
}

void AdoServerCursor::swapSets()
{
    for (AdoColumn &c : m_cols) {
        if (c.deferred)
            continue;
        c.data.swap(c.aheadData);
        c.ind.swap(c.aheadInd);
        c.whole.swap(c.aheadWhole);
    }
    m_status.swap(m_aheadStatus);
    std::swap(m_capacity, m_aheadCapacity);
    m_bindingsOnAhead = !m_bindingsOnAhead;
}

void AdoServerCursor::bindAheadSet()
{
    // As large as the rowset in hand: a failing fetch loses the rows of its
    // rowset before the failure, as many as it would without reading ahead.
    const long rows = m_arraySize;
    if (m_aheadCapacity < rows) {
        for (AdoColumn &c : m_cols) {
            if (c.deferred)
                continue;
            c.aheadData.assign(size_t(c.bufLen) * size_t(rows), 0);
            c.aheadInd.assign(size_t(rows), 0);
        }
        m_aheadStatus.assign(size_t(rows), SQL_ROW_NOROW);
        m_aheadCapacity = rows;
    }
    m_bindingsOnAhead = true;
    if (m_rowByRow)
        return; // the rows are copied into the set from the one row bound
    SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_STATUS_PTR, m_aheadStatus.data(), 0);
    for (size_t i = 0; i < m_cols.size(); ++i) {
        AdoColumn &c = m_cols[i];
        if (!c.deferred)
            SQLBindCol(m_stmt, SQLUSMALLINT(i + 1), c.cType, c.aheadData.data(), c.bufLen, c.aheadInd.data());
    }
}

void AdoServerCursor::startAhead()
{
    if (!m_bindingsOnAhead)
        bindAheadSet();
    m_fetched = 0;
    m_ahead = Ahead::Running;
    worker().start([this] { return fetchRowset(true); });
}

AdoFetchWorker &AdoServerCursor::worker()
{
    if (!m_worker)
        m_worker = std::make_unique<AdoFetchWorker>();
    return *m_worker;
}

long AdoServerCursor::fetchByGetData(long n)
{
    // SQLGetData needs a rowset of one row; the columns that are not deferred
    // are still bound, into row 0 of their arrays.
    if (m_capacity != 1)
        bindColumns(1);
    // The last block's long texts are done with; a buffer grown for very long
    // ones is not kept for the rest of the read.
    if (m_longText.capacity() > 16 * 1024 * 1024)
        m_longText = QByteArray();
    else
        m_longText.resize(0);
    qint64 blockBytes = 0;
    for (long r = 0; r < n; ++r) {
        m_status[0] = SQL_ROW_NOROW;
        if (RunningStatements::readingStopped())
            raiseStopped();
        const SQLRETURN rc = firstFetchOr([this] { return SQLFetch(m_stmt); });
        if (rc == SQL_NO_DATA) {
            endOfRows();
            break;
        }
        if (!AdoOdbc::succeeded(rc) && RunningStatements::readingStopped())
            raiseStopped();
        AdoOdbc::check(rc, SQL_HANDLE_STMT, m_stmt, m_connection.get(), QStringLiteral("Fetch"));
        structsFromText(false, 1);
        const bool rowError = m_status[0] == SQL_ROW_ERROR;
        QList<QVariant> row;
        row.reserve(qsizetype(m_cols.size()));
        for (size_t i = 0; i < m_cols.size(); ++i) {
            AdoColumn &c = m_cols[i];
            if (c.deferred) {
                row.append(readGetData(c, SQLUSMALLINT(i + 1)));
                const QVariant &v = row.constLast();
                if (v.metaType() == QMetaType::fromType<AdoLongText>())
                    blockBytes += 2 * static_cast<const AdoLongText *>(v.constData())->size;
                else if (v.typeId() == QMetaType::QString)
                    blockBytes += 2 * static_cast<const QString *>(v.constData())->size();
                else if (v.typeId() == QMetaType::QByteArray)
                    blockBytes += static_cast<const QByteArray *>(v.constData())->size();
            } else if (rowError)
                row.append(QVariant::fromValue(AdoUndeliverable {}));
            else {
                // A rowset of one row: the value the driver cut reads whole
                // where it stands, in column order with the deferred ones.
                if (c.structFromText) {
                    if (const auto kept = c.whole.find(0); kept != c.whole.end()) {
                        row.append(QString::fromUtf8(kept->second));
                        continue;
                    }
                }
                c.whole.clear();
                QByteArray bytes;
                if (c.mayBeCut() && c.cutToBuffer(c.ind[0]) && readWhole(SQLUSMALLINT(i + 1), c.cType, bytes))
                    c.whole.emplace(0, std::move(bytes));
                if (c.readsTimestamp() && c.ind[0] != SQL_NULL_DATA) {
                    // Kept whole, as the bound block keeps it, for its fraction's digits.
                    AdoKeptTimestamp k;
                    std::memcpy(&k.t, c.data.data(), sizeof k.t);
                    row.append(QVariant::fromValue(k));
                    continue;
                }
                if (c.readAs == AdoColumn::ReadAs::DateText && c.adoType != adDBDate && c.ind[0] >= 0) {
                    // A text of more digits of a second than a QDateTime keeps, or
                    // of the end of the day: kept in its exact form (exactValue).
                    const char *p = c.data.data();
                    SQLLEN length = 0;
                    if (boundBytes(c, 0, c.ind[0], p, length)) {
                        const std::optional<AdoTimestamp> t = AdoTimestamp::fromText(p, length, c.adoType == adDBTime);
                        if (t && (t->digits > 3 || t->hour == 24)) {
                            row.append(QVariant::fromValue(*t));
                            continue;
                        }
                    }
                }
                QVariant v = boundValue(c, 0);
                row.append(v.isValid() ? std::move(v) : QVariant::fromValue(AdoUndeliverable {}));
            }
        }
        m_rows.push_back(std::move(row));
        // A block of long values stops at about a rowset's bytes, so that the
        // first rows of a result of large values come at once.
        if (blockBytes >= qint64(kRowsetBytes))
            break;
    }
    return long(m_rows.size());
}

void AdoServerCursor::readAll(std::vector<QList<QVariant>> &rows, long blockSize)
{
    for (;;) {
        const long n = fetchBlock(blockSize);
        if (n == 0)
            break;
        for (long r = 0; r < n; ++r) {
            QList<QVariant> row;
            row.reserve(qsizetype(m_cols.size()));
            for (int c = 0; c < int(m_cols.size()); ++c) {
                // A timestamp or time with digits of a second is kept whole:
                // the readers that write it as text (the saved recordset) need
                // them all; the field's value reads it as its QDateTime.
                const AdoColumn &col = m_cols[size_t(c)];
                QVariant exact
                    = col.readsTimestamp() || col.readAs == AdoColumn::ReadAs::DateText ? exactValue(r, c) : QVariant();
                row.append(exact.isValid() ? std::move(exact) : value(r, c));
            }
            rows.push_back(std::move(row));
        }
    }
}
