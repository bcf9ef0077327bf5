#include <ombRuntime/ResultCursor.h>

#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Progress.h>
#include <ombRuntime/ResultRow.h>
#include <ombRuntime/RowSink.h>
#include <ombRuntime/RunningStatements.h>

#include <QCoreApplication>
#include <QElapsedTimer>

// The interfaces' destructors live beside their first producer, so that their
// virtual tables are emitted once, in the runtime.
Progress::~Progress() = default;
RowSink::~RowSink() = default;

// Marks a read as running for its whole extent, however it ends, and adds its
// time to the timings.
class ResultCursor::ReadScope
{
public:
    explicit ReadScope(ResultCursor &cursor)
        : m_cursor(cursor)
    {
        m_cursor.m_reading = true;
        m_clock.start();
    }
    ~ReadScope()
    {
        m_cursor.m_timings.reading += m_clock.nsecsElapsed();
        m_cursor.m_reading = false;
    }
    qint64 elapsed() const { return m_clock.nsecsElapsed(); }

private:
    ResultCursor &m_cursor;
    QElapsedTimer m_clock;
};

// Reading ahead for the extent of one readAll, paused while it yields; ends
// however the read ends, with no fetch in flight.
class ResultCursor::ReadAheadScope
{
public:
    ReadAheadScope(AdoRecordset &rs, bool wanted)
        : m_rs(rs)
        , m_wanted(wanted)
    {
        resume();
    }
    ~ReadAheadScope() { pause(); }
    ReadAheadScope(const ReadAheadScope &) = delete;
    ReadAheadScope &operator=(const ReadAheadScope &) = delete;
    void pause()
    {
        if (m_wanted)
            m_rs.setReadAhead(false);
    }
    void resume()
    {
        if (m_wanted)
            m_rs.setReadAhead(true);
    }

private:
    AdoRecordset &m_rs;
    bool m_wanted;
};

ResultCursor::ResultCursor(std::shared_ptr<AdoRecordset> rs)
    : m_rs(rs ? std::move(rs) : AdoRecordset::create())
{
    try {
        if (m_rs->State() == adStateClosed)
            return;
        const long count = m_rs->RecordCount();
        m_total = count >= 0 ? count : -1;
        m_atEnd = m_rs->Eof();
        checkEnd();
    } catch (const std::exception &e) {
        m_atEnd = false;
        fail(e);
    }
}

ResultCursor::~ResultCursor() = default;

const AdoFields &ResultCursor::fields() const
{
    return m_rs->Fields();
}

void ResultCursor::rethrowFailure() const
{
    if (m_error)
        std::rethrow_exception(m_error);
}

void ResultCursor::fail(const std::exception &e)
{
    m_failed = true;
    m_error = std::current_exception();
    if (const auto *oe = dynamic_cast<const OmbError *>(&e))
        m_failure = oe->description();
    else
        m_failure = QString::fromLocal8Bit(e.what());
}

bool ResultCursor::checkRowsLost()
{
    if (m_failed || m_atEnd || m_reading || !m_rs->rowsLost())
        return m_failed;
    try {
        throw OmbError(AdoErrorCode::adErrObjectClosed, QStringLiteral("ResultCursor"),
            QStringLiteral("The connection was closed before the last row of the result was read."));
    } catch (const std::exception &e) {
        fail(e);
    }
    return true;
}

void ResultCursor::checkEnd()
{
    // A server cursor whose connection was closed under it stops giving rows as
    // if it had reached its end; its remaining rows are lost, not absent.
    if (!m_atEnd || m_total >= 0)
        return;
    // Closed and opened again (a recycle), the connection looks open: the cursor knows.
    const std::shared_ptr<AdoConnection> connection = m_rs->ActiveConnection();
    if (!m_rs->rowsLost() && (!connection || connection->State() != adStateClosed))
        return;
    m_atEnd = false;
    try {
        throw OmbError(AdoErrorCode::adErrObjectClosed, QStringLiteral("ResultCursor"),
            QStringLiteral("The connection was closed before the last row of the result was read."));
    } catch (const std::exception &e) {
        fail(e);
    }
}

void ResultCursor::readRow(RowSink &sink)
{
    ++m_rowsRead;
    // The sink's own failures are not the cursor's: they pass to the caller.
    sink.row(ResultRow(*m_rs, m_rowsRead));
    try {
        m_rs->MoveNext();
        m_atEnd = m_rs->Eof();
        checkEnd();
    } catch (const std::exception &e) {
        // The cursor can no longer move on or tell its end: reading on would
        // repeat the same failure for ever.
        fail(e);
    }
}

int ResultCursor::readBatch(int rows, RowSink &sink)
{
    if (m_reading || rows <= 0 || !moreRows())
        return 0;
    ReadScope scope(*this);
    sink.begin(fields());
    int n = 0;
    while (n < rows && moreRows()) {
        readRow(sink);
        ++n;
        if (sink.batchFull())
            break;
    }
    m_timings.lastBatch = scope.elapsed();
    m_timings.lastBatchRows = n;
    emit advanced(m_rowsRead);
    return n;
}

ResultCursor::ReadResult ResultCursor::readAll(RowSink &sink, Progress &progress)
{
    if (m_reading)
        return ReadResult::Refused;
    ReadScope scope(*this);
    if (m_failed)
        return ReadResult::Failed;
    progress.step(m_rowsRead, m_total);
    if (m_atEnd)
        return ReadResult::Complete;
    if (progress.cancelled() || RunningStatements::readingStopped())
        return ReadResult::Cancelled;
    sink.begin(fields());
    // Held here: the recordset outlives the loop even when the event loop drops the cursor's users.
    const std::shared_ptr<AdoRecordset> rs = m_rs;
    ReadAheadScope ahead(*rs, sink.allowsReadAhead());
    qint64 announced = m_rowsRead;
    const auto announce = [&] {
        if (announced != m_rowsRead)
            emit advanced(announced = m_rowsRead);
    };
    QElapsedTimer sinceYield;
    sinceYield.start();
    // A yield that has come due while rows are read ahead waits for the end of
    // the rowset in hand: yielding stops the fetch ahead, and there the read
    // waits for that fetch anyway. It waits one interval more at most.
    bool yieldDue = false;
    while (moreRows()) {
        readRow(sink);
        if (m_failed || sink.takesNoMore())
            break;
        if (m_rowsRead % StepRows == 0)
            progress.step(m_rowsRead, m_total);
        if (m_yieldIntervalMs > 0) {
            // Reading the clock costs as much as handing on a narrow row: it is read
            // every ClockRows rows, which still comes round well within the interval.
            const bool clock = m_rowsRead % ClockRows == 0;
            if (!yieldDue) {
                if (!clock || sinceYield.elapsed() < m_yieldIntervalMs)
                    continue;
                yieldDue = true;
            }
            if (rs->readsAhead() && !rs->atReadAheadBoundary()
                && (!clock || sinceYield.elapsed() < 2 * qint64(m_yieldIntervalMs)))
                continue;
            yieldDue = false;
        }
        ahead.pause();
        announce();
        QCoreApplication::processEvents();
        emit yielded();
        // The consumer may be gone now (its window closed or deleted): its sink
        // must not be called again. Ending the program stops every read here
        // too, whatever its consumer says.
        if (progress.cancelled() || RunningStatements::readingStopped())
            return m_atEnd ? ReadResult::Complete : ReadResult::Cancelled;
        ahead.resume();
        sinceYield.restart();
    }
    ahead.pause();
    announce();
    // The recordset stops at its next fetch once the program is ending: that
    // is the end of the read, not its failure.
    if (m_failed)
        return RunningStatements::readingStopped() ? ReadResult::Cancelled : ReadResult::Failed;
    // Left before the end only when the sink took no more.
    return m_atEnd ? ReadResult::Complete : ReadResult::Cancelled;
}
