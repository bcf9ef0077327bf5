/*
 * Packs each value as a one-byte tag followed by its bytes. Reader walks the same bytes in the
 * same order, so the tags written in addValue and read in next must match one for one. Each row
 * starts with its 64-bit number, followed by one tagged value per column. Unreadable rows are
 * listed aside by their index in the block.
 */
#include "ExportRowBlock.h"

#include <ombRuntime/DbNull.h>

#include <QDate>

void ExportRowBlock::reset(int columns)
{
    m_columns = columns;
    m_rows = 0;
    // m_bytes keeps its size, so a reused block does not allocate again; only m_used restarts.
    m_used = 0;
    m_others.clear();
    m_unreadable.clear();
}

void ExportRowBlock::addText(QStringView text)
{
    const qint32 n = qint32(text.size());
    const char16_t *s = text.utf16();
    const std::size_t at = m_used;
    // Written as Latin-1 at once, in one pass that also tells whether it was.
    putTag(Latin1);
    put(n);
    char *p = room(std::size_t(n));
    char16_t high = 0;
    for (qint32 i = 0; i < n; ++i) {
        high |= s[i];
        p[i] = char(s[i]);
    }
    if (high < 0x100)
        return;
    // Rewinding to the start drops the Latin-1 tag, length and bytes already written.
    m_used = at;
    putTag(Utf16);
    put(n);
    std::memcpy(room(std::size_t(n) * 2), s, std::size_t(n) * 2);
}

void ExportRowBlock::addValue(QVariant &&value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        putTag(Invalid);
        return;
    case QMetaType::Nullptr:
        putTag(Null);
        return;
    case QMetaType::Int:
        putTag(Int);
        put(qint32(value.toInt()));
        return;
    case QMetaType::LongLong:
        putTag(LongLong);
        put(qint64(value.toLongLong()));
        return;
    case QMetaType::Double:
        putTag(Double);
        put(value.toDouble());
        return;
    case QMetaType::QDate:
        putTag(Date);
        put(qint64(value.toDate().toJulianDay()));
        return;
    case QMetaType::QString:
        // The string is read in place from the variant, not converted.
        addText(*static_cast<const QString *>(value.constData()));
        return;
    default:
        putTag(Other);
        // The tag is followed by the value's index in m_others, and the value itself is moved
        // there.
        put(qint32(m_others.size()));
        m_others.push_back(std::move(value));
        return;
    }
}

bool ExportRowBlock::Reader::next(QList<QVariant> &row, qint64 &number, QString &unreadable)
{
    if (m_row >= m_block.m_rows)
        return false;
    number = take<qint64>();
    unreadable.clear();
    // Entries are in row order, so one index walks them. setUnreadable stores m_rows - 1, the
    // zero-based row, which is compared before m_row advances.
    if (m_unreadable < m_block.m_unreadable.size() && m_block.m_unreadable[m_unreadable].first == m_row)
        unreadable = m_block.m_unreadable[m_unreadable++].second;
    ++m_row;
    const int columns = m_block.m_columns;
    row.resize(columns);
    for (int c = 0; c < columns; ++c) {
        QVariant &v = row[c];
        switch (take<char>()) {
        case Invalid:
            v = QVariant();
            break;
        case Null:
            v = omb::dbNull();
            break;
        case Int:
            v = QVariant(int(take<qint32>()));
            break;
        case LongLong:
            v = QVariant(qlonglong(take<qint64>()));
            break;
        case Double:
            v = QVariant(take<double>());
            break;
        case Date:
            v = QVariant(QDate::fromJulianDay(take<qint64>()));
            break;
        case Latin1: {
            const qint32 n = take<qint32>();
            v = QString::fromLatin1(m_block.m_bytes.data() + m_at, n);
            m_at += std::size_t(n);
            break;
        }
        case Utf16: {
            const qint32 n = take<qint32>();
            QString s(n, Qt::Uninitialized);
            std::memcpy(s.data(), m_block.m_bytes.data() + m_at, std::size_t(n) * 2);
            m_at += std::size_t(n) * 2;
            v = std::move(s);
            break;
        }
        default:
            // Covers Other: the index written by addValue selects the kept value.
            v = m_block.m_others[std::size_t(take<qint32>())];
            break;
        }
    }
    return true;
}
