#include "IsamStreamTarget.h"

namespace {
constexpr qsizetype FlushBytes = 1 << 18;
}

IsamStreamTarget::IsamStreamTarget(const QString &folder, QStringList suffixes, bool byteOrderMark)
    : IsamFileTarget(Place::Folder, folder, std::move(suffixes))
    , m_byteOrderMark(byteOrderMark)
{
}

IsamStreamTarget::~IsamStreamTarget()
{
    if (m_file.isOpen()) {
        writeBuffer();
        m_file.close();
    }
}

bool IsamStreamTarget::openFile()
{
    m_file.setFileName(filePath());
    // NewOnly: a file that appeared since the name was checked is never replaced.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(QStringLiteral("%1 cannot be made: %2").arg(filePath(), m_file.errorString()));
    m_buffer.clear();
    m_buffer.reserve(FlushBytes + FlushBytes / 4);
    if (m_byteOrderMark)
        m_buffer.append("\xEF\xBB\xBF");
    return true;
}

bool IsamStreamTarget::writeBuffer()
{
    const bool ok = m_file.write(m_buffer) == m_buffer.size();
    // Emptied, not let go: the next rows go into the same memory.
    m_buffer.truncate(0);
    if (ok && m_writable)
        m_rowsInFile = rowsAppended();
    m_writable = m_writable && ok;
    return ok;
}

QString IsamStreamTarget::writeFailure(const QString &why) const
{
    return QStringLiteral("%1 cannot be written: %2. The file keeps the first %3 rows of the export; of the "
                          "later ones at most a part reached it.")
        .arg(filePath(), why)
        .arg(m_rowsInFile);
}

void IsamStreamTarget::rowWritten()
{
    noteRowAppended();
    if (m_buffer.size() >= FlushBytes && !writeBuffer())
        fail(writeFailure(m_file.errorString()));
}

bool IsamStreamTarget::finish()
{
    if (!m_file.isOpen())
        return fail(QStringLiteral("The table has not been made."));
    m_buffer.append(trailer());
    bool ok = writeBuffer();
    ok = m_file.flush() && ok;
    const QString why = m_file.errorString();
    m_file.close();
    if (!ok)
        return fail(writeFailure(why));
    return error().isEmpty();
}
