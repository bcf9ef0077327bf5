#include "DataWindowReader.h"

#include "DataWindow.h"
#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "ResultGridSink.h"
#include "SQLStmtRunner.h"
#include "frmFetchRemaining.h"
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/Progress.h>

#include <QAction>

#include <algorithm>
#include <climits>
#include <exception>

// The progress of one read of all rows: the dialog shows it; it stops when
// the dialog says so, when the window closes or is gone, and when the runner's
// Kill cuts the window's link while the read yields.
class DataWindowReader::ReadAllProgress : public Progress
{
public:
    ReadAllProgress(frmFetchRemaining *dialog, DataWindow *window, std::shared_ptr<SQLStmtRunner> runner)
        : m_dialog(dialog)
        , m_window(window)
        , m_runner(std::move(runner))
    {
    }
    void step(qint64 done, qint64 total) override
    {
        if (m_dialog)
            m_dialog->step(done, total);
    }
    bool cancelled() const override
    {
        return m_stop || !m_window || (m_dialog && m_dialog->cancelled()) || m_window->myStmtRunner() != m_runner;
    }
    void stop() { m_stop = true; }

private:
    QPointer<frmFetchRemaining> m_dialog;
    QPointer<DataWindow> m_window;
    std::shared_ptr<SQLStmtRunner> m_runner;
    bool m_stop = false;
};

DataWindowReader::DataWindowReader(DataWindow &window)
    : m_window(window)
{
    const auto connectTo = [&](QAction *a) {
        if (!a)
            return;
        a->setEnabled(true);
        QObject::connect(a, &QAction::triggered, &window, [&window] { window.FetchRest(); });
    };
    connectTo(window.toolbarButton(QStringLiteral("FetchRest")));
    connectTo(window.menuAction(QStringLiteral("mnuDWFetchRemaining")));
}

DataWindowReader::~DataWindowReader()
{
    cancelReadAll();
    delete m_fetchDialog.data();
}

frmFetchRemaining *DataWindowReader::fetchDialog() const
{
    return m_fetchDialog;
}

void DataWindowReader::cancelReadAll()
{
    if (m_readAllProgress)
        m_readAllProgress->stop();
}

QString DataWindowReader::readFirstBatch()
{
    if (!m_cursor)
        return {};
    const long cache = m_cursor->recordset()->CacheSize();
    const long limit = cache == 1 ? 20 : std::max(0L, cache - 1);
    ResultGridSink sink(*m_window.grid(), ResultGridSink::Columns::ByPosition, ResultGridSink::BatchChars);
    m_cursor->readBatch(int(std::min(limit, long(INT_MAX))), sink);
    return m_cursor->failed() ? m_cursor->failure() : QString();
}

void DataWindowReader::readNextBatch()
{
    const std::shared_ptr<SQLStmtRunner> runner = m_window.myStmtRunner();
    const std::shared_ptr<ResultCursor> cursor = m_cursor;
    if (!runner || !cursor || !cursor->moreRows())
        return;
    omb::FlexGrid &grid = *m_window.grid();
    grid.setRedraw(false);
    grid.subtotal(omb::flex::AggClear);
    ResultGridSink sink(grid, ResultGridSink::Columns::ByKey, ResultGridSink::BatchChars);
    // A cache size below two reads nothing here: the rest needs FetchRest.
    const long limit = std::clamp(cursor->recordset()->CacheSize() - 2, 0L, long(INT_MAX));
    cursor->readBatch(int(limit), sink);
    grid.setRedraw(true);
    QPointer<DataWindow> window(&m_window);
    runner->FetchMore();
    if (!window)
        return;
    // Only a cursor with rows left gets here, so a failure is this batch's.
    if (cursor->failed())
        ErrDisplay::ErrDisp(QStringLiteral("Fetch"), cursor->failure(), QString(), QString());
    try {
        m_window.ApplyGridReport();
    } catch (const std::exception &) {
        // a report that no longer fits the grid leaves the rows as read
    }
    m_window.UpdateStatusBar();
}

bool DataWindowReader::readAtLastRow()
{
    omb::FlexGrid &grid = *m_window.grid();
    if (m_readingAll || m_readingBatch || grid.row() != grid.rows() - 1 || !m_cursor || !m_cursor->moreRows())
        return true;
    m_ignoreRowColChange = true;
    m_readingBatch = true;
    const int row = grid.row();
    const int col = grid.col();
    QPointer<DataWindow> window(&m_window);
    try {
        readNextBatch();
    } catch (const std::exception &) {
        // the batch reports its own failures; nothing may escape a grid event
    }
    if (!window)
        return false;
    grid.select(row, col);
    grid.refresh();
    // Reached by the view's own cursor move, the batch reset the view in the
    // middle of that move: the view ends it without a current cell, and the
    // grid can show its cursor again only once the move is over.
    QMetaObject::invokeMethod(
        &grid,
        [g = QPointer<omb::FlexGrid>(&grid)] {
            if (g)
                g->refresh();
        },
        Qt::QueuedConnection);
    m_ignoreRowColChange = false;
    m_readingBatch = false;
    return true;
}

bool DataWindowReader::readAll()
{
    DataWindow &w = m_window;
    const std::shared_ptr<SQLStmtRunner> runner = w.myStmtRunner();
    if (w.reportMode() || !runner || m_readingAll || m_readingBatch || w.closed())
        return false;
    // Held here: the window, and with it this reader, may be gone when the read returns.
    const std::shared_ptr<ResultCursor> cursor = m_cursor;
    if (!cursor)
        return false;
    QPointer<DataWindow> window(&w);
    m_readingAll = true;
    omb::FlexGrid &grid = *w.grid();
    grid.setRedraw(false);
    grid.subtotal(omb::flex::AggClear);

    QPointer<frmFetchRemaining> dialog = new frmFetchRemaining(&w);
    m_fetchDialog = dialog;
    dialog->show();
    ReadAllProgress progress(dialog, &w, runner);
    m_readAllProgress = &progress;
    ResultGridSink sink(grid, ResultGridSink::Columns::ByKey);
    const std::function<void()> hook = m_yieldHook;
    const QMetaObject::Connection yielded = QObject::connect(cursor.get(), &ResultCursor::yielded, &w, [window, hook] {
        if (window && hook)
            hook();
    });
    cursor->setYieldInterval(m_yieldIntervalMs);
    const ResultCursor::ReadResult result = cursor->readAll(sink, progress);
    QObject::disconnect(yielded);
    if (!window) {
        delete dialog.data();
        return true;
    }

    m_readAllProgress = nullptr;
    m_lastReadAll = result;
    delete dialog.data();
    m_readingAll = false;
    grid.setRedraw(true);
    if (result == ResultCursor::ReadResult::Failed)
        ErrDisplay::ErrDisp(QStringLiteral("Fetch Remaining Records"), cursor->failure(), QString(), QString());
    try {
        w.ApplyGridReport();
    } catch (const std::exception &) {
        // a report that no longer fits the grid leaves the rows as read
    }
    w.UpdateStatusBar();
    return true;
}

bool DataWindowReader::loadAll(const std::shared_ptr<AdoRecordset> &rs)
{
    ResultCursor cursor(rs);
    ResultGridSink sink(*m_window.grid(), ResultGridSink::Columns::ByKey);
    const int rows = cursor.readBatch(INT_MAX, sink);
    cursor.rethrowFailure();
    return rows > 0;
}
