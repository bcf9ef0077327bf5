/*
 * Writes a WK1 worksheet as a stream of records, each a two-byte opcode, a two-byte body length
 * and the body. The records collect in m_buffer and go to the file whenever it passes 64 KiB, and
 * at finish(). createTable() writes the BOF record, a range record of zeros and the column names
 * as labels in row 0. appendRow() adds one row of cells after the names. finish() writes EOF and
 * then seeks back to fill in the range's last column and row.
 */
#include "IsamWk1Target.h"

#include "IsamValue.h"
#include <ombRuntime/DbNull.h>

#include <QtEndian>

#include <cstring>

namespace {

constexpr quint16 OpBof = 0x0000;
constexpr quint16 OpEof = 0x0001;
constexpr quint16 OpRange = 0x0006;
constexpr quint16 OpInteger = 0x000D;
constexpr quint16 OpNumber = 0x000E;
constexpr quint16 OpLabel = 0x000F;
constexpr quint16 Wk1Version = 0x0406;
// Format byte: unprotected, the sheet's default format.
constexpr char DefaultFormat = char(0x7F);
// Where the range record's end column and row sit: after BOF (6 bytes) and
// the range record's head (4 bytes) and start column and row (4 bytes).
constexpr qint64 RangeEndOffset = 6 + 4 + 4;

// Little-endian: 0x0406 is appended as the bytes 06 04.
void putU16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

} // namespace

IsamWk1Target::IsamWk1Target(const QString &file)
    : IsamFileTarget(Place::Workbook, file, {})
    , m_encoder("IBM437", QStringConverter::Flag::Stateless)
{
}

IsamWk1Target::~IsamWk1Target()
{
    if (m_file.isOpen())
        finish();
}

// The body size is cut to 16 bits; a label body is at most 5 + 1 + 239 + 1 = 246 bytes.
void IsamWk1Target::record(quint16 opcode, const QByteArray &body)
{
    putU16(m_buffer, opcode);
    putU16(m_buffer, quint16(body.size()));
    m_buffer.append(body);
}

// Five bytes: the format, then the column and the row, each little-endian.
QByteArray IsamWk1Target::cellHead(int col, int row)
{
    QByteArray b;
    b.append(DefaultFormat);
    putU16(b, quint16(col));
    putU16(b, quint16(row));
    return b;
}

// The length is checked in UTF-16 units before encoding. A NUL in the encoded text would end the
// label early, so it is refused like a character the code page lacks.
QByteArray IsamWk1Target::labelBody(int col, int row, const QString &text, QString *why)
{
    if (text.size() > MaxLabel) {
        *why = QStringLiteral("a WK1 label holds at most %1 characters").arg(MaxLabel);
        return {};
    }
    QByteArray encoded;
    QChar missing;
    if (!IsamValue::encode(m_encoder, text, encoded, &missing) || encoded.contains('\0')) {
        *why = QStringLiteral("the character %1 cannot be written in a WK1 worksheet, which holds code page 437 text")
                   .arg(encoded.contains('\0') ? QStringLiteral("NUL") : QString(missing));
        return {};
    }
    QByteArray b = cellHead(col, row);
    b.append('\'');
    b.append(encoded);
    b.append('\0');
    return b;
}

bool IsamWk1Target::createTable(const QString &name, const QList<IsamColumn> &cols)
{
    if (!prepareTable(name, cols))
        return false;
    if (cols.size() > MaxCols)
        return fail(QStringLiteral("A WK1 worksheet has at most %1 columns.").arg(MaxCols));
    // Every name label is built before the file is opened, so a name that cannot be written leaves
    // any existing file untruncated.
    QList<QByteArray> heads;
    for (int c = 0; c < cols.size(); ++c) {
        QString why;
        heads << labelBody(c, 0, cols[c].name, &why);
        if (heads.back().isEmpty())
            return fail(QStringLiteral("The column name %1 cannot be written: %2.").arg(cols[c].name, why));
    }
    m_file.setFileName(filePath());
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("%1 cannot be written: %2").arg(filePath(), m_file.errorString()));
    QByteArray version;
    putU16(version, Wk1Version);
    record(OpBof, version);
    // Patched at finish() with the last column and row.
    QByteArray range;
    for (int i = 0; i < 4; ++i)
        putU16(range, 0);
    record(OpRange, range);
    for (const QByteArray &h : heads)
        record(OpLabel, h);
    // Row 0 holds the names.
    m_nextRow = 1;
    return true;
}

bool IsamWk1Target::appendRow(const QList<QVariant> &values)
{
    if (!m_file.isOpen())
        return refuseRow(QStringLiteral("The table has not been made."));
    // Rows 0 to 8191 exist, and row 0 is taken by the names, so 8191 rows of values fit.
    if (m_nextRow >= MaxRows)
        return refuseRow(QStringLiteral("A WK1 worksheet holds %1 rows below its column names.").arg(MaxRows - 1));
    if (!coerceRow(values, m_row))
        return false;
    m_cells.resize(m_row.size());
    QList<quint16> ops(m_row.size(), 0);
    // Every cell body is built before any record is added, so a refused row leaves nothing in the
    // buffer. NULL cells keep opcode 0 and are skipped below.
    for (int c = 0; c < m_row.size(); ++c) {
        const QVariant &v = m_row[c];
        m_cells[c].clear();
        if (omb::isDbNull(v))
            continue;
        const IsamType::Kind kind = types()[c].kind;
        const QString text = v.typeId() == QMetaType::QString ? v.toString() : IsamValue::text(v);
        const bool decimalNumber
            = (kind == IsamType::Kind::Decimal || kind == IsamType::Kind::Currency) && IsamValue::fitsDouble(text);
        // Whole numbers from -32768 to 32767 become two-byte integer cells. 40000, a double, or a
        // decimal text that fitsDouble becomes an eight-byte number cell, and any other value
        // becomes a label.
        if (v.typeId() == QMetaType::LongLong && v.toLongLong() >= -32768 && v.toLongLong() <= 32767) {
            m_cells[c] = cellHead(c, m_nextRow);
            char b[2];
            qToLittleEndian(qint16(v.toLongLong()), b);
            m_cells[c].append(b, 2);
            ops[c] = OpInteger;
        } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double || decimalNumber) {
            const double d = decimalNumber ? text.toDouble() : v.toDouble();
            m_cells[c] = cellHead(c, m_nextRow);
            char b[8];
            qToLittleEndian(d, b);
            m_cells[c].append(b, 8);
            ops[c] = OpNumber;
        } else {
            QString why;
            m_cells[c] = labelBody(c, m_nextRow, text, &why);
            if (m_cells[c].isEmpty())
                return refuseRow(QStringLiteral("%1: %2").arg(columns()[c].name, why));
            ops[c] = OpLabel;
        }
    }
    for (int c = 0; c < m_row.size(); ++c)
        if (ops[c])
            record(ops[c], m_cells[c]);
    ++m_nextRow;
    noteRowAppended();
    // A failed write is kept as the error through fail(), and finish() returns it; the row still
    // counts as appended.
    if (m_buffer.size() > (1 << 16)) {
        if (m_file.write(m_buffer) != m_buffer.size())
            fail(QStringLiteral("%1 cannot be written: %2").arg(filePath(), m_file.errorString()));
        m_buffer.clear();
    }
    return true;
}

bool IsamWk1Target::finish()
{
    if (!m_file.isOpen())
        return fail(QStringLiteral("The table has not been made."));
    record(OpEof, {});
    bool ok = m_file.write(m_buffer) == m_buffer.size();
    m_buffer.clear();
    QByteArray end;
    // With 3 columns and 10 rows of values, m_nextRow is 11, so the end is column 2, row 10.
    putU16(end, quint16(qMax(0, int(columns().size()) - 1)));
    putU16(end, quint16(m_nextRow - 1));
    // The buffer is written first, so the seek back to the range record cannot leave records
    // unwritten.
    ok = ok && m_file.seek(RangeEndOffset) && m_file.write(end) == end.size();
    // The flush runs even after a failure, and the error text is taken before close().
    ok = m_file.flush() && ok;
    const QString why = m_file.errorString();
    m_file.close();
    // An error already recorded by appendRow() takes precedence over this one.
    if (!ok || !error().isEmpty())
        return fail(error().isEmpty() ? QStringLiteral("%1 could not be written: %2").arg(filePath(), why) : error());
    return true;
}
