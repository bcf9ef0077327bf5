/*
 * Writes one table's text file through a SafeFileWriter. openFile() makes the writer and starts
 * the buffer; subclasses append encoded rows to buffer() and call rowWritten(), which writes the
 * buffer out once it holds FlushBytes. finish() adds the trailer, writes the rest and commits the
 * file. A failed write or commit drops the writer, so isOpen() turns false and rowsKept() is 0.
 */
#include "IsamStreamTarget.h"

#include <ombRuntime/SafeFileWriter.h>

#include <QDir>

namespace {
constexpr qsizetype FlushBytes = 1 << 18;
}

IsamStreamTarget::IsamStreamTarget(const QString &folder, QStringList suffixes, bool byteOrderMark)
    : IsamFileTarget(Place::Folder, folder, std::move(suffixes))
    , m_byteOrderMark(byteOrderMark)
{
}

// An unfinished file is thrown away with its writer.
IsamStreamTarget::~IsamStreamTarget() = default;

bool IsamStreamTarget::openFile()
{
    m_writer = std::make_unique<SafeFileWriter>(filePath());
    if (!m_writer->open()) {
        const QString why = m_writer->errorString();
        m_writer.reset();
        return fail(why);
    }
    m_buffer.clear();
    // The extra quarter (327680 bytes in all) lets the row that crosses the flush size go in
    // without the buffer growing, as long as it fits in that quarter.
    m_buffer.reserve(FlushBytes + FlushBytes / 4);
    if (m_byteOrderMark)
        m_buffer.append("\xEF\xBB\xBF");
    return true;
}

bool IsamStreamTarget::writeBuffer()
{
    const bool ok = m_writer->write(m_buffer);
    // Emptied, not let go: the next rows go into the same memory.
    m_buffer.truncate(0);
    return ok;
}

bool IsamStreamTarget::writeFailure(const QString &why)
{
    // Read before anything is reset, so the message counts every row appended, though none is
    // kept.
    const qint64 rows = rowsAppended();
    m_writer.reset();
    setRowsKept(0);
    return fail(QStringLiteral("%1 cannot be written: %2. The export ends here, and the file is not made: the "
                               "folder keeps none of the %3 rows given to it.")
                    .arg(QDir::toNativeSeparators(filePath()), why)
                    .arg(rows));
}

void IsamStreamTarget::rowWritten()
{
    noteRowAppended();
    // The result is not used: the writer is gone afterwards, so isOpen() is false and finish()
    // returns false keeping this message.
    if (m_buffer.size() >= FlushBytes && !writeBuffer())
        writeFailure(m_writer->reason());
}

void IsamStreamTarget::discard()
{
    m_writer.reset();
    m_buffer.clear();
    setRowsKept(0);
}

bool IsamStreamTarget::finish()
{
    // After a failed write, error() already holds its reason, which is kept rather than replaced.
    if (!m_writer)
        return error().isEmpty() ? fail(QStringLiteral("The table has not been made.")) : false;
    m_buffer.append(trailer());
    if (!writeBuffer())
        return writeFailure(m_writer->reason());
    if (!m_writer->commitNew()) {
        const bool taken = m_writer->targetExisted();
        const QString why = m_writer->reason();
        m_writer.reset();
        return taken ? madeMeanwhile(filePath()) : writeFailure(why);
    }
    m_writer.reset();
    setRowsKept(rowsAppended());
    return true;
}
