#pragma once
#include <ombRuntime/ResultCursor.h>

#include <QPointer>

#include <functional>
#include <memory>

class AdoRecordset;
class DataWindow;
class frmFetchRemaining;

// The result window's reading: the first batch of SetupDW, a further batch
// whenever the grid's cursor reaches the last row, all remaining rows under the
// progress dialog ("FetchRest" and "&Fetch Remaining Records"), and report
// mode's load of every row. Every read goes through the window's ResultCursor
// into the grid (ResultGridSink); after each further batch and each read of all
// rows the window's grid report is laid on again and its status bar updated.
class DataWindowReader
{
public:
    explicit DataWindowReader(DataWindow &window);
    ~DataWindowReader();

    const std::shared_ptr<ResultCursor> &cursor() const { return m_cursor; }
    void setCursor(std::shared_ptr<ResultCursor> cursor) { m_cursor = std::move(cursor); }

    // SetupDW's first batch, each field under its position's column: up to the
    // cache size less one rows (20 at a cache size of one), and no more than
    // about ResultGridSink::BatchChars of text (the further batches too), so
    // long values show at once. Returns the
    // cursor's failure, or "" when it has not failed.
    QString readFirstBatch();
    // A further batch of the cache size less two rows when the grid's cursor
    // stands on the last row and rows remain. False when the window is gone
    // afterwards.
    bool readAtLastRow();
    // Every remaining row; false when no read started (report mode, no runner,
    // a read already running, the window closed).
    bool readAll();
    // Report mode: every row of rs at once, each field under its name's column.
    // A recordset failure is raised after the rows read before it are in the
    // grid; returns whether any row was read.
    bool loadAll(const std::shared_ptr<AdoRecordset> &rs);

    bool readingAll() const { return m_readingAll; }
    bool readingBatch() const { return m_readingBatch; }
    // While set, a move onto the last row reads nothing (the grid is being filled).
    bool ignoreRowColChange() const { return m_ignoreRowColChange; }
    void setIgnoreRowColChange(bool on) { m_ignoreRowColChange = on; }
    // Stops a read of all rows at its next row (the window is closing).
    void cancelReadAll();
    ResultCursor::ReadResult lastReadAll() const { return m_lastReadAll; }
    frmFetchRemaining *fetchDialog() const;
    void setYieldInterval(int ms) { m_yieldIntervalMs = ms; }
    void setYieldHook(std::function<void()> hook) { m_yieldHook = std::move(hook); }

private:
    class ReadAllProgress;
    void readNextBatch();

    DataWindow &m_window;
    std::shared_ptr<ResultCursor> m_cursor;
    bool m_readingAll = false;
    bool m_readingBatch = false;
    bool m_ignoreRowColChange = false;
    ResultCursor::ReadResult m_lastReadAll = ResultCursor::ReadResult::Complete;
    ReadAllProgress *m_readAllProgress = nullptr;
    QPointer<frmFetchRemaining> m_fetchDialog;
    int m_yieldIntervalMs = 20;
    std::function<void()> m_yieldHook;
};
