/*
 * Writes export rows into an IsamTarget, either from write() on the caller's thread or from run()
 * on a thread started by start(), which pops blocks queued by push() and replays each row through
 * write(). The queue is bounded through m_room, and written blocks go to m_spare for emptyBlock()
 * to reuse. One mutex guards the queue, spares, failure list and failure text, while the counts
 * are atomics. finish() joins once every queued block is written; the destructor sets m_abandon so
 * the thread returns without them.
 */
#include "ExportWriter.h"

#include "IsamTarget.h"
#include "IsamValue.h"
#include <ombRuntime/DbNull.h>
#include <ombRuntime/ValueText.h>

#include <exception>

#include <pthread.h>

ExportWriter::ExportWriter(IsamTarget &target, QList<int> adoTypes)
    : m_target(target)
    , m_adoTypes(std::move(adoTypes))
{
}

ExportWriter::~ExportWriter()
{
    {
        std::lock_guard lock(m_mutex);
        // Closed wakes the wait in run(); abandon makes it return even with blocks queued, and
        // lets push() stop waiting for room.
        m_abandon = true;
        m_closed = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void ExportWriter::write(qint64 number, const QString &unreadable)
{
    // Once the target failed, a row is neither written nor counted.
    if (targetFailed())
        return;
    const int count = int(m_row.size());
    // Trims fixed-width padding from texts only, and only for columns with a type given to the
    // constructor.
    for (int i = 0; i < count && i < m_adoTypes.size(); ++i) {
        QVariant &v = m_row[i];
        if (v.typeId() == QMetaType::QString) {
            const QString &s = *static_cast<const QString *>(v.constData());
            const qsizetype n = ValueText::unpaddedSize(m_adoTypes[i], s.utf16(), s.size());
            if (n < s.size())
                v = s.left(n);
        }
    }
    // A field the provider could not give is written empty, as a value the
    // target cannot hold is; a column that may not be empty refuses the row.
    if (!unreadable.isEmpty())
        for (QVariant &v : m_row)
            if (!v.isValid())
                v = omb::dbNull();
    bool ok = false;
    try {
        ok = m_target.appendRow(m_row);
    } catch (const std::exception &e) {
        targetFailedWith(QString::fromLocal8Bit(e.what()));
        return;
    }
    // An error left on the target marks it failed as a whole, even when this row was accepted; the
    // row is still counted below.
    if (!m_target.error().isEmpty())
        targetFailedWith(m_target.error());
    // A clean row only bumps m_written, with no lock taken and no FailedRow built.
    if (ok && unreadable.isEmpty() && m_target.rowNotes().isEmpty()) {
        m_written.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    ExportRun::FailedRow f;
    f.sourceRow = number;
    f.written = ok;
    QStringList reasons;
    // For an accepted row each unreadable field notes that it is left empty and the target's row
    // notes follow; for a refused row the target's row error follows instead.
    for (const QString &field : unreadable.split(u'\n', Qt::SkipEmptyParts))
        reasons << (ok ? field + QStringLiteral("; the field is left empty") : field);
    reasons << (ok ? m_target.rowNotes() : QStringList { m_target.rowError() });
    // Drops empty reasons, such as an empty rowError(), so the join leaves no stray separators.
    reasons.removeAll(QString());
    f.reason = reasons.join(QStringLiteral("; "));
    f.values.reserve(count);
    for (const QVariant &v : std::as_const(m_row))
        f.values << (omb::isDbNull(v) ? QString() : IsamValue::text(v));
    std::lock_guard lock(m_mutex);
    // Numbered and counted together, so that a count taken with the list
    // always includes the rows in it.
    f.number = m_failed.load(std::memory_order_relaxed) + m_noted.load(std::memory_order_relaxed) + 1;
    m_failures << std::move(f);
    if (ok) {
        m_noted.fetch_add(1, std::memory_order_relaxed);
        m_written.fetch_add(1, std::memory_order_relaxed);
    } else {
        m_failed.fetch_add(1, std::memory_order_relaxed);
    }
    m_failuresWaiting.store(true, std::memory_order_release);
}

void ExportWriter::start()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
}

std::unique_ptr<ExportRowBlock> ExportWriter::emptyBlock(int columns)
{
    std::unique_ptr<ExportRowBlock> b;
    {
        std::lock_guard lock(m_mutex);
        if (!m_spare.empty()) {
            b = std::move(m_spare.back());
            m_spare.pop_back();
        }
    }
    if (!b)
        b = std::make_unique<ExportRowBlock>();
    b->reset(columns);
    return b;
}

void ExportWriter::push(std::unique_ptr<ExportRowBlock> block)
{
    {
        std::unique_lock lock(m_mutex);
        // A failed target takes blocks only to drop them: never wait for it.
        m_room.wait(lock, [this] { return int(m_queue.size()) < QueuedBlocks || m_abandon || targetFailed(); });
        m_queue.push_back(std::move(block));
    }
    m_wake.notify_one();
}

void ExportWriter::finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void ExportWriter::run()
{
    // Named for profilers and debuggers.
    pthread_setname_np(pthread_self(), "omb-export");
    for (;;) {
        std::unique_ptr<ExportRowBlock> block;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_queue.empty() || m_closed; });
            // Returns once closed with nothing queued, or at once when abandoned, leaving queued
            // blocks unwritten.
            if (m_abandon || m_queue.empty())
                return;
            block = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Room is signalled when the block leaves the queue, before it is written, so the reader
        // fills the next one meanwhile.
        m_room.notify_one();
        writeBlock(*block);
        std::lock_guard lock(m_mutex);
        m_spare.push_back(std::move(block));
    }
}

void ExportWriter::writeBlock(const ExportRowBlock &block)
{
    ExportRowBlock::Reader reader(block);
    qint64 number = 0;
    QString unreadable;
    for (;;) {
        try {
            if (!reader.next(m_row, number, unreadable))
                break;
            write(number, unreadable);
        } catch (const std::exception &e) {
            // Nothing may leave the thread: a failure here ends the export as the target's.
            targetFailedWith(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            targetFailedWith(QStringLiteral("The rows could not be written."));
        }
        // Stops at the first target failure, dropping the block's remaining rows.
        if (targetFailed())
            break;
    }
}

void ExportWriter::targetFailedWith(const QString &why)
{
    {
        // Set under the lock, so that a reader about to wait for room sees it
        // or is woken by it.
        std::lock_guard lock(m_mutex);
        // Only the first reason is kept; later failures leave it as it is.
        if (m_targetFailure.isEmpty())
            m_targetFailure = why.isEmpty() ? QStringLiteral("The target failed.") : why;
        m_targetFailed.store(true, std::memory_order_release);
    }
    m_room.notify_all();
}

QString ExportWriter::targetFailure() const
{
    std::lock_guard lock(m_mutex);
    return m_targetFailure;
}

QList<ExportRun::FailedRow> ExportWriter::takeFailures(qint64 *written, qint64 *failed, qint64 *noted)
{
    std::lock_guard lock(m_mutex);
    QList<ExportRun::FailedRow> out;
    // The counts are read under the same lock as the swap, so they include every row returned.
    out.swap(m_failures);
    m_failuresWaiting.store(false, std::memory_order_relaxed);
    if (written)
        *written = m_written.load(std::memory_order_relaxed);
    if (failed)
        *failed = m_failed.load(std::memory_order_relaxed);
    if (noted)
        *noted = m_noted.load(std::memory_order_relaxed);
    return out;
}
