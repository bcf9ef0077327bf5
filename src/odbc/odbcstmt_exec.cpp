// Execution, fetching and reading values.
#include <ombODBC400/odbcstmt.h>

#include "Hourglass.h"
#include "OdbcLayout.h"
#include "OdbcMemory.h"
#include "OdbcParmKind.h"
#include "OdbcTrap.h"
#include <ombODBC400/OdbcTimestamp.h>
#include <ombODBC400/VbErrorValue.h>
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcmodules.h>

#include <ombRuntime/DbNull.h>
#include <ombRuntime/DriverDates.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/RunningStatements.h>

#include <sqlext.h>

#include <QDate>

using namespace odbcmodules;
using namespace ombodbc::detail;

namespace {

// Turns a row argument into a 0-based rowset index. A missing argument gives row 0 and an int is
// read as it is. Anything else goes through SafeCLng, and a value it cannot convert becomes -1,
// which every caller's range check rejects.
int rowArgument(const QVariant &ra)
{
    if (!ra.isValid())
        return 0;
    if (ra.metaType() == QMetaType::fromType<int>())
        return *static_cast<const int *>(ra.constData());
    const QVariant n = SafeCLng(ra);
    return VbErrorValue::is(n) ? -1 : n.toInt();
}

// A date or timestamp the driver gave as its text: the value it names, or the
// error value 2 where the driver could not give the server's value.
QVariant valueOfDriverDateText(const unsigned char *p, SQLLEN ind, SQLLEN room, bool dateOnly)
{
    TIMESTAMP_STRUCT t;
    // A negative indicator (NULL or no total) gives error value 2. So does a length that leaves no
    // byte for the closing zero: with room 24, ind 23 is parsed and ind 24 is refused.
    if (ind < 0 || ind >= room || !omb::structFromDriverText(reinterpret_cast<const char *>(p), std::ptrdiff_t(ind), t))
        return VbErrorValue::make(2);
    // Date-only slots give a plain QDate with no time part.
    if (dateOnly)
        return QDate(t.year, t.month, t.day);
    // The fraction is handed over apart, so dateFromParts is given 0 for its last part.
    return OdbcTimestamp::make(
        OdbcLayout::dateFromParts(t.year, t.month, t.day, t.hour, t.minute, t.second, 0), std::uint32_t(t.fraction));
}

std::shared_ptr<const RunningStatements::FetchCancel> laterFetchCancel(const std::shared_ptr<odbccon> &connection)
{
    // With no connection there is no cancel to give, and the guards get a null pointer.
    return connection ? connection->fetchCancel() : nullptr;
}

} // namespace

void odbcstmt::executeBody()
{
    {
        // The block scopes the Hourglass and the running-statement guard, so both end before any
        // error is raised below.
        Hourglass busy;
        // Closes any cursor still open from an earlier execute on this handle, so SQLExecute can
        // run again without the driver refusing it.
        SQLFreeStmt(m_h, SQL_CLOSE);
        // Ending the program cancels it from the thread that takes the signal:
        // an execute takes SQLCancel beside it (see RunningStatements).
        const RunningStatements::Guard running(m_h);
        // The next fetch after this execute counts as the first, so fetchBody and ExtFetchNext
        // take the FirstFetchGuard for it.
        m_fetchedOnce = false;
        track(SQLExecute(m_h));
    }
    // OK() is read after the guard has gone, so the error is raised with the statement no longer
    // marked as running.
    if (!OK())
        RaiseOdbcError(11043);
}

bool odbcstmt::Execute()
{
    // The body's errors are trapped against m_vberr, and the bool that odbcTrapped gives is the
    // result.
    return odbcTrapped(m_vberr, [&] { executeBody(); });
}

void odbcstmt::fetchBody()
{
    // Ending the program stops a read between its fetches, and ends a later
    // fetch as the connection's driver allows (see RunningStatements).
    if (RunningStatements::readingStopped())
        throw OmbError(errorNumber(11046), QString::fromUtf8(RunningStatements::stoppedText()), QString());
    {
        Hourglass busy;
        // m_fetchedOnce, cleared by executeBody, picks the guard: the first fetch after an execute
        // takes FirstFetchGuard, and each later one takes FetchGuard.
        if (m_fetchedOnce) {
            const RunningStatements::FetchGuard later(m_h, laterFetchCancel(m_connection));
            track(SQLFetch(m_h));
        } else {
            // The first holds the query's work where the driver steps it then
            // (SQLite), with no row in the statement yet, or reads blocks of rows
            // after the execute's (psqlODBC): cancelled as the execute and as a
            // later fetch.
            m_fetchedOnce = true;
            const RunningStatements::FirstFetchGuard first(m_h, laterFetchCancel(m_connection));
            track(SQLFetch(m_h));
        }
    }
    // A failed fetch other than end of data, while reading is stopped, is raised with the stop
    // text rather than as a driver error 11046.
    if (!OK() && m_rc != SQL_NO_DATA && RunningStatements::readingStopped())
        throw OmbError(errorNumber(11046), QString::fromUtf8(RunningStatements::stoppedText()), QString());
    if (!OK())
        RaiseOdbcError(11046);
}

bool odbcstmt::Fetch()
{
    return odbcTrapped(m_vberr, [&] { fetchBody(); });
}

bool odbcstmt::ExtFetchNext(QVariant &nfetched)
{
    // nfetched is set to zero first, so every early return reports no rows.
    nfetched = QVariant::fromValue(std::int32_t(0));
    // Only a statement in use with a rowset of two or more rows fetches by block; single-row
    // statements go through Fetch. A stopped read returns false without raising.
    if (!m_inUse || m_rowSetSize < 2 || RunningStatements::readingStopped())
        return false;
    Hourglass busy;
    m_rowsFetched = 0;
    if (m_fetchedOnce) {
        const RunningStatements::FetchGuard later(m_h, laterFetchCancel(m_connection));
        track(SQLFetchScroll(m_h, SQL_FETCH_NEXT, 0));
    } else {
        m_fetchedOnce = true;
        const RunningStatements::FirstFetchGuard first(m_h, laterFetchCancel(m_connection));
        track(SQLFetchScroll(m_h, SQL_FETCH_NEXT, 0));
    }
    // A failed block reports zero rows even if m_rowsFetched holds a count.
    nfetched = QVariant::fromValue(std::int32_t(OK() ? m_rowsFetched : 0));
    return OK();
}

QVariant odbcstmt::readColValue(int c, int r) const
{
    const SQLLEN ind = colInd(r, c);
    // SQL_NULL_DATA gives the runtime's DbNull value, whatever the column's type.
    if (ind == SQL_NULL_DATA)
        return omb::dbNull();
    const SQLLEN width = m_colWidth[size_t(c)];
    // Columns are laid out column-wise: column c's block starts at m_colStart[c] and holds one
    // slot of width bytes per rowset row. For example, with start 100 and width 24, row 2 is read
    // at offset 148.
    const qsizetype at = qsizetype(m_colStart[size_t(c)] + SQLLEN(r) * width);
    const unsigned char *p = m_colBuf.data() + at;
    if (m_colDateText[size_t(c)])
        return valueOfDriverDateText(p, ind, width, m_colType[size_t(c)] == SQL_DATE);
    switch (m_colCType[size_t(c)]) {
    case SQL_C_CHAR: {
        qsizetype n = 0;
        // With SQL_NO_TOTAL the length is found by locating a zero byte within the first width-1
        // bytes. Otherwise the indicator is capped at width-1, since the last byte holds the
        // terminator: with width 11 and ind 30, 10 bytes are read. An indicator of 0 gives empty
        // text.
        if (ind == SQL_NO_TOTAL)
            n = odbcmem::locate(0, p, width - 1);
        else if (ind > 0)
            n = qsizetype(qMin<SQLLEN>(ind, width - 1));
        // Decimals keep their exact text, the value OdbcLayout::decimalValue gives.
        return BufToRightTrimmedStr(m_colBuf, at, n);
    }
    case SQL_C_LONG:
        return QVariant(int(odbcmem::getD(p)));
    case SQL_C_SBIGINT:
        return QVariant::fromValue(qint64(odbcmem::getQ(p)));
    case SQL_C_DOUBLE:
        return odbcmem::getF(p);
    case SQL_C_DATE: {
        SQL_DATE_STRUCT d;
        odbcmem::move(p, &d, sizeof d);
        const QDate direct(d.year, d.month, d.day);
        // Parts that make no valid QDate (year 0, for one) are not dropped; they go to
        // OdbcLayout::dateValue as the driver gave them.
        return direct.isValid() ? QVariant(direct) : OdbcLayout::dateValue(d.year, d.month, d.day);
    }
    case SQL_C_TIME:
        // The time structure is three 16-bit fields, hour, minute and second, at offsets 0, 2 and
        // 4.
        return OdbcLayout::timeValue(odbcmem::getW(p), odbcmem::getW(p + 2), odbcmem::getW(p + 4));
    case SQL_C_TIMESTAMP: {
        // In the timestamp structure the signed year sits at 0, the month to the second at 2 to
        // 10, and the 32-bit fraction at 12.
        const std::uint32_t fraction = std::uint32_t(odbcmem::getD(p + 12));
        return OdbcTimestamp::make(
            OdbcLayout::dateFromParts(odbcmem::getSW(p), odbcmem::getW(p + 2), odbcmem::getW(p + 4),
                odbcmem::getW(p + 6), odbcmem::getW(p + 8), odbcmem::getW(p + 10), 0),
            fraction);
    }
    case SQL_C_BINARY:
        // Binary data may fill the whole slot, since unlike text it keeps no byte for a
        // terminator.
        return BufToBytes(m_colBuf, at, ind > 0 ? qsizetype(qMin<SQLLEN>(ind, width)) : 0);
    default:
        // A C type not handled here gives an invalid QVariant, not an error value.
        return QVariant();
    }
}

QVariant odbcstmt::valueAt(int C, int r) const
{
    // Columns are 1-based and rows are 0-based within the current rowset; anything outside gives
    // an invalid QVariant.
    if (r < 0 || r >= m_rowSetSize || C < 1 || C > m_ncols)
        return QVariant();
    return readColValue(C, r);
}

QVariant odbcstmt::Getc(int C, const QVariant &ra) const
{
    return valueAt(C, rowArgument(ra));
}

QVariant odbcstmt::GetRow(const QVariant &ra) const
{
    const int r = rowArgument(ra);
    if (r < 0 || r >= m_rowSetSize)
        return QVariant();
    QVariantList row;
    row.reserve(m_ncols);
    // The list is 0-based, so column i lands at index i-1.
    for (int i = 1; i <= m_ncols; ++i)
        row.append(readColValue(i, r));
    return row;
}

QVariant odbcstmt::GetRows(int rl, int rh) const
{
    if (rl < 0 || rl > rh || rh >= m_rowSetSize)
        return QVariant();
    // Columns run from 0 to m_ncols-1 and rows keep their rowset numbers rl to rh. Element (i-1,
    // r) is column i of row r.
    VariantMatrix m(0, m_ncols - 1, rl, rh);
    for (int r = rl; r <= rh; ++r) {
        for (int i = 1; i <= m_ncols; ++i)
            m.set(i - 1, r, readColValue(i, r));
    }
    return QVariant::fromValue(m);
}

QVariant odbcstmt::FetchAll(const QVariant &Mx)
{
    // With no Mx given, the loop runs until a fetch fails or ends.
    int most = 999999999;
    if (Mx.isValid()) {
        const QVariant n = SafeCLng(Mx);
        // An Mx that cannot convert counts as 0, so it returns error value 1 just as a zero or
        // negative limit does.
        most = VbErrorValue::is(n) ? 0 : n.toInt();
        if (most <= 0)
            return VbErrorValue::make(1);
    }
    VariantMatrix all;
    int total = 0;
    while (total < most) {
        int n = 0;
        // Single-row statements add one row per Fetch; rowset statements add a block of up to
        // m_rowSetSize rows per ExtFetchNext. The first failed fetch, end of data included, ends
        // the loop.
        if (m_rowSetSize < 2) {
            if (!Fetch())
                break;
            n = 1;
        } else {
            QVariant got;
            if (!ExtFetchNext(got))
                break;
            n = got.toInt();
        }
        if (n <= 0)
            continue;
        // k caps the last block so the total never passes the limit. With most 10, total 8 and a
        // block of 5, only 2 rows are taken.
        const int k = MinLong(n, most - total);
        // Unlike GetRows, this matrix has columns from 1 to m_ncols. It is created on the first
        // rows (rows 0 to k-1) and later blocks extend its last row to total+k-1.
        if (total == 0)
            all = VariantMatrix(1, m_ncols, 0, k - 1);
        else
            all.growRows(total + k - 1);
        for (int r = 0; r < k; ++r) {
            // Each fetch refills the rowset from row 0, so rows 0 to k-1 of the buffer are copied
            // after those already taken.
            for (int j = 1; j <= m_ncols; ++j)
                all.set(j, total + r, readColValue(j, r));
        }
        total += k;
    }
    // With no rows fetched, the result is DbNull rather than an empty matrix.
    if (total == 0)
        return omb::dbNull();
    return QVariant::fromValue(all);
}

QVariant odbcstmt::readParmValue(int c) const
{
    // Parameters are 1-based, and per-parameter vectors are indexed by c, so m_parmKind must hold
    // more than c entries.
    if (c < 1 || c > m_nparms || size_t(c) >= m_parmKind.size())
        return VbErrorValue::make(1);
    // The indicator read is the first row of parameter c's block of m_parmIndRows entries. With no
    // indicators at all, the parameter reads as NULL.
    const SQLLEN ind = m_parmInd.empty() ? SQL_NULL_DATA : m_parmInd[size_t(c - 1) * size_t(m_parmIndRows)];
    if (ind == SQL_NULL_DATA)
        return omb::dbNull();
    const qsizetype at = qsizetype(m_parmStart[size_t(c)]);
    // A slot that would reach past m_parmBuf gives error value 1 rather than a read.
    if (size_t(at) + size_t(qMax<SQLLEN>(m_parmWidth[size_t(c)], 0)) > m_parmBuf.size())
        return VbErrorValue::make(1);
    const unsigned char *p = m_parmBuf.data() + at;
    if (m_parmDateText[size_t(c)])
        return valueOfDriverDateText(p, ind, m_parmWidth[size_t(c)], m_parmKind[size_t(c)] == pkDate);
    switch (m_parmKind[size_t(c)]) {
    case pkLong:
        return QVariant::fromValue(odbcmem::getD(p));
    case pkBigInt:
        return QVariant::fromValue(qint64(odbcmem::getQ(p)));
    case pkDouble:
        // A double bound as character text is a decimal kept exactly; its text goes through
        // OdbcLayout::decimalValue.
        if (m_parmCType[size_t(c)] == SQL_C_CHAR) {
            const qsizetype n = ind > 0 ? qsizetype(qMin<SQLLEN>(ind, m_parmMaxLen[size_t(c)])) : 0;
            return OdbcLayout::decimalValue(BufToStr(m_parmBuf, at, n));
        }
        return odbcmem::getF(p);
    case pkChar: {
        // The read length is the indicator capped at m_parmMaxLen; an indicator of 0 gives empty
        // text.
        const qsizetype n = ind > 0 ? qsizetype(qMin<SQLLEN>(ind, m_parmMaxLen[size_t(c)])) : 0;
        if (m_parmCType[size_t(c)] == SQL_C_BINARY)
            return BufToBytes(m_parmBuf, at, n);
        return BufToRightTrimmedStr(m_parmBuf, at, n);
    }
    case pkDate:
        return OdbcLayout::dateValue(odbcmem::getSW(p), odbcmem::getW(p + 2), odbcmem::getW(p + 4));
    case pkTimestamp: {
        const std::uint32_t fraction = std::uint32_t(odbcmem::getD(p + 12));
        return OdbcTimestamp::make(
            OdbcLayout::dateFromParts(odbcmem::getSW(p), odbcmem::getW(p + 2), odbcmem::getW(p + 4),
                odbcmem::getW(p + 6), odbcmem::getW(p + 8), odbcmem::getW(p + 10), 0),
            fraction);
    }
    // Any other kind, pkTime and pkNone among them, gives error value 2.
    default:
        return VbErrorValue::make(2);
    }
}

QVariant odbcstmt::GetParm(int C) const
{
    return readParmValue(C);
}

std::int64_t odbcstmt::RowCount()
{
    if (!m_inUse)
        return 0;
    // count stays -1 unless SQLRowCount succeeds; an error raised inside is handed to odbcSilent
    // rather than to the caller's m_vberr.
    std::int64_t count = -1;
    odbcSilent([&] {
        SQLLEN n = 0;
        track(SQLRowCount(m_h, &n));
        if (!OK())
            RaiseOdbcError(11068);
        count = n;
    });
    return count;
}

bool odbcstmt::CEX(const QString &S)
{
    return odbcTrapped(m_vberr, [&] {
        try {
            Hourglass busy;
            // Prepares and executes in one trapped call, under a single Hourglass.
            prepBody(S, QVariant(), false);
            executeBody();
        } catch (const OmbError &e) {
            const int n = int(e.number());
            // An operation number passes unchanged; a run-time number joins the base.
            if (n < 0)
                throw;
            RaiseOdbcError(n);
        }
    });
}

std::int64_t odbcstmt::CEX_RCC(const QString &S)
{
    // A failed statement rolls back and returns -1. A successful one reads its row count before
    // committing, so the count is that of this statement. Both calls are skipped when there is no
    // connection.
    if (!CEX(S)) {
        if (m_connection)
            m_connection->Rollback();
        return -1;
    }
    const std::int64_t n = RowCount();
    if (m_connection)
        m_connection->Commit();
    return n;
}
