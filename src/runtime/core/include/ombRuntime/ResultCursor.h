#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <QObject>
#include <QString>

#include <exception>
#include <memory>

class AdoFields;
class AdoRecordset;
class Progress;
class RowSink;

// One open result read forward: the one reader of rows for the result window,
// the cross-tab, the export run and the driven query. It owns the recordset,
// counts the rows read, knows whether more remain, and times its reads on the
// monotonic clock. A consumer hands its rows to a RowSink, in batches or all at
// once; it never loops over the recordset itself.
//
// A cursor whose recordset fails (the connection closed, the server session
// ended) stops there: the rows read so far stay read and counted, failed() is
// true with the provider's text in failure(), and the result is never taken as
// complete (atEnd() stays false) nor read further.
//
// Reading all rows lets the event loop run; while it does, a second read of the
// same cursor is refused. Whoever starts readAll() must keep the cursor alive
// until it returns (hold its shared pointer), since the event loop may drop
// every other reference.
class OMB_RUNTIME_EXPORT ResultCursor : public QObject
{
    Q_OBJECT
public:
    enum class ReadResult {
        Complete, // the result's last row has been read
        Cancelled, // Progress::cancelled() said stop, or the program is ending (RunningStatements)
        Failed, // the recordset failed; see failure()
        Refused // another read of this cursor is running, nothing was read
    };
    // Nanoseconds on the monotonic clock.
    struct Timings
    {
        qint64 reading = 0; // every read so far
        qint64 lastBatch = 0; // the latest readBatch()
        qint64 lastBatchRows = 0;
    };
    // readAll() reports a step to its Progress after every this many rows (and
    // when it starts).
    static constexpr qint64 StepRows = 100;
    static constexpr qint64 ClockRows = 16;

    // Takes the recordset from its current row on. Looks at once whether a row
    // is there: for a server cursor that is the first fetch.
    explicit ResultCursor(std::shared_ptr<AdoRecordset> rs);
    ~ResultCursor() override;

    const std::shared_ptr<AdoRecordset> &recordset() const { return m_rs; }
    const AdoFields &fields() const;

    qint64 rowsRead() const { return m_rowsRead; }
    // The result's row count when the recordset knows it (client cursors), else -1.
    qint64 total() const { return m_total; }
    // Every row has been read (also true for a recordset that was not open).
    bool atEnd() const { return m_atEnd; }
    // Rows remain that a read can give.
    bool moreRows() const { return !m_atEnd && !m_failed; }
    bool failed() const { return m_failed; }
    QString failure() const { return m_failure; }
    // When the cursor failed, raises the error that stopped it again (for callers
    // that pass failures on); otherwise does nothing.
    void rethrowFailure() const;
    // Fails at once, without reading, when the recordset's remaining rows were
    // lost (its connection was closed or recycled under it), so that nobody
    // takes the rows read for the whole result; returns failed().
    bool checkRowsLost();
    // A read is running (it may be yielding to the event loop).
    bool reading() const { return m_reading; }
    Timings timings() const { return m_timings; }

    // How often readAll() lets the event loop run, in milliseconds; 0: after every row.
    void setYieldInterval(int ms) { m_yieldIntervalMs = ms; }
    int yieldInterval() const { return m_yieldIntervalMs; }

    // Appends up to `rows` rows to the sink, fewer when the sink says its batch
    // is full (never none); returns how many. Reads nothing when rows <= 0, at
    // the end, after a failure or while another read runs.
    int readBatch(int rows, RowSink &sink);
    // Every remaining row into the sink, letting the event loop run at the yield
    // interval and stopping as soon as progress is cancelled after a yield. The
    // sink is never called again once progress has said stop, so a consumer
    // whose sink dies while the loop yields answers cancelled() with true.
    ReadResult readAll(RowSink &sink, Progress &progress);

signals:
    // rowsRead() changed: sent at the end of every read that read a row and
    // before every yield of readAll().
    void advanced(qint64 rowsRead);
    // readAll() has just let the event loop run; progress is asked next.
    void yielded();

private:
    class ReadScope;
    class ReadAheadScope;
    // Hands the current row to the sink and moves to the next one.
    void readRow(RowSink &sink);
    // Inside a catch: the cursor stops with the exception being handled.
    void fail(const std::exception &e);
    // At the recordset's end: whether it is the result's end.
    void checkEnd();

    std::shared_ptr<AdoRecordset> m_rs;
    qint64 m_rowsRead = 0;
    qint64 m_total = -1;
    bool m_atEnd = true;
    bool m_failed = false;
    bool m_reading = false;
    QString m_failure;
    std::exception_ptr m_error;
    Timings m_timings;
    int m_yieldIntervalMs = 20;
};
