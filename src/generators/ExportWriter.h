#pragma once
#include "ExportRowBlock.h"
#include "ExportRun.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class IsamTarget;

// The writing half of an export run: puts rows into the target, counts them as
// written or failed and keeps the failed ones, with their reasons, in order for
// the reading thread to hand on. Rows are written either at once, on the
// caller's thread (write()), or, once start() was called, in blocks handed over
// with push() to a thread of its own, so that converting and writing rows
// overlaps the reading of the next ones. Nothing but the writer touches the
// target until finish() or the destructor has joined the thread.
class ExportWriter
{
public:
    // Rows per block handed to the thread, and blocks that may wait for it: the
    // reader runs at most that far ahead of the writer.
    static constexpr int BlockRows = 1000;
    static constexpr int QueuedBlocks = 4;

    // adoTypes: per column, the source field's ADO type, which says whether
    // its texts are padded to a fixed width (ValueText::unpadded).
    ExportWriter(IsamTarget &target, QList<int> adoTypes);
    // Stops the thread, if any, without writing what still waits, and joins it.
    ~ExportWriter();
    ExportWriter(const ExportWriter &) = delete;
    ExportWriter &operator=(const ExportWriter &) = delete;

    // On the caller's thread: the row to fill with one value per column, then
    // written by write(); `unreadable` names, a line each, the fields the
    // provider could not give (left invalid in the row), which are written
    // empty and the row listed, or the row refused where such a column may
    // not be empty.
    QList<QVariant> &row() { return m_row; }
    void write(qint64 number, const QString &unreadable);

    // From here on rows go through push(), written by the writer's thread.
    void start();
    bool started() const { return m_thread.joinable(); }
    // An empty block of `columns` values per row, for the reader to fill.
    std::unique_ptr<ExportRowBlock> emptyBlock(int columns);
    // Hands a filled block to the thread; waits while QueuedBlocks wait already.
    void push(std::unique_ptr<ExportRowBlock> block);
    // Writes every block handed over, then ends and joins the thread.
    void finish();

    // The target failed as a whole: nothing more is written. Read from any thread.
    bool targetFailed() const { return m_targetFailed.load(std::memory_order_acquire); }
    QString targetFailure() const;
    qint64 written() const { return m_written.load(std::memory_order_relaxed); }
    qint64 failed() const { return m_failed.load(std::memory_order_relaxed); }
    qint64 noted() const { return m_noted.load(std::memory_order_relaxed); }
    // Failed and noted rows not yet taken, oldest first; the counts of rows
    // written, failed and noted that include them.
    QList<ExportRun::FailedRow> takeFailures(
        qint64 *written = nullptr, qint64 *failed = nullptr, qint64 *noted = nullptr);
    bool failuresWaiting() const { return m_failuresWaiting.load(std::memory_order_acquire); }

private:
    void run();
    void writeBlock(const ExportRowBlock &block);
    void targetFailedWith(const QString &why);

    IsamTarget &m_target;
    QList<int> m_adoTypes;
    QList<QVariant> m_row;

    std::atomic<qint64> m_written { 0 };
    std::atomic<qint64> m_failed { 0 };
    std::atomic<qint64> m_noted { 0 };
    std::atomic<bool> m_targetFailed { false };
    std::atomic<bool> m_failuresWaiting { false };

    mutable std::mutex m_mutex;
    std::condition_variable m_wake; // a block or the end waits for the thread
    std::condition_variable m_room; // the queue has room again
    std::deque<std::unique_ptr<ExportRowBlock>> m_queue;
    std::vector<std::unique_ptr<ExportRowBlock>> m_spare;
    bool m_closed = false; // no block follows
    bool m_abandon = false; // stop without writing what waits
    QList<ExportRun::FailedRow> m_failures;
    QString m_targetFailure;
    std::thread m_thread;
};
