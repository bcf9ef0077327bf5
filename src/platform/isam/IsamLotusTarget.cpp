/*
 * Writes one Lotus worksheet in WK1 or WK3 form. The file is a series of records, each a
 * little-endian opcode, the body's length and the body. createTable writes a BOF record whose
 * sheet extent is left as zeros, then a row of column-name labels. appendRow turns each row into
 * integer, number or label cells gathered in m_buffer, which is written to the temporary file once
 * it passes 64 KiB. finish adds EOF, writes what is left, patches the last row and column at a
 * fixed offset, and commits the file through SafeFileWriter. A failed write closes the descriptor,
 * drops the writer and keeps no rows.
 */
#include "IsamLotusTarget.h"

#include "IsamValue.h"
#include <ombRuntime/DbNull.h>
#include <ombRuntime/SafeFileWriter.h>

#include <QDir>
#include <QFile>

#include <QtEndian>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr quint16 OpBof = 0x0000;
constexpr quint16 OpEof = 0x0001;
// WK1
constexpr quint16 OpRange = 0x0006;
// WK1 only: a cell holding a 16-bit signed integer.
constexpr quint16 OpInteger = 0x000D;
constexpr quint16 OpNumber = 0x000E;
constexpr quint16 OpLabel = 0x000F;
constexpr quint16 Wk1Version = 0x0406;
// WK3
constexpr quint16 OpLabel3 = 0x0016;
constexpr quint16 OpNumber3 = 0x0017;
constexpr quint16 Wk3Version = 0x1000;
constexpr quint16 Wk3SubVersion = 0x0004;

// WK1 format byte: unprotected, the sheet's default format.
constexpr char DefaultFormat = char(0x7F);
// Where the last column and row go once they are known. WK1: after the BOF
// record (6 bytes), the range record's head (4 bytes) and its first column
// and row (4 bytes). WK3: the BOF record's head (4 bytes) and its version,
// sub-version and reserved word (8 bytes); the sheet count and the last
// column follow the last row.
constexpr qint64 Wk1RangeEnd = 6 + 4 + 4;
constexpr qint64 Wk3Extent = 4 + 8;

// Lotus files are little-endian: these append the value's bytes in that order whatever the host's
// byte order is.
void putU16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void putU32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

} // namespace

// A workbook target without suffixes: the file it was given is the file written, and labels are
// encoded in code page 437.
IsamLotusTarget::IsamLotusTarget(const QString &file, Release release)
    : IsamFileTarget(Place::Workbook, file, {})
    , m_release(release)
    , m_codePage("IBM437")
{
    // Its dates are labels: a timestamp's label has every digit.
    keepTimestampFractions();
}

// An unfinished worksheet is thrown away with its writer.
IsamLotusTarget::~IsamLotusTarget()
{
    closeFile();
}

void IsamLotusTarget::discard()
{
    closeFile();
    m_writer.reset();
    setRowsKept(0);
}

void IsamLotusTarget::closeFile()
{
    // -1 marks "no file", so closeFile can run more than once.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

// A negative offset writes at the descriptor's current position with write(). An offset of zero or
// more writes at that file position with pwrite and moves the offset along. Partial writes are
// resumed until every byte is out.
bool IsamLotusTarget::writeBytes(const QByteArray &bytes, QString *why, qint64 offset)
{
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = offset < 0 ? ::write(m_fd, data, std::size_t(left))
                                     : ::pwrite(m_fd, data, std::size_t(left), off_t(offset));
        // A write cut short by a signal is tried again, not treated as a failure.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *why = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        data += n;
        left -= n;
        if (offset >= 0)
            offset += n;
    }
    return true;
}

bool IsamLotusTarget::writeFailed(const QString &why)
{
    // The rows are counted before anything is reset, so the message says how many appended rows
    // are lost. The buffer is cleared, so the pending records go with the file.
    const qint64 rows = rowsAppended();
    closeFile();
    m_writer.reset();
    m_buffer.clear();
    setRowsKept(0);
    return fail(QStringLiteral("%1 cannot be written: %2. The export ends here, and the worksheet is not made: it "
                               "keeps none of the %3 rows given to it.")
                    .arg(QDir::toNativeSeparators(filePath()), why)
                    .arg(rows));
}

// Builds the 10-byte extended real used by WK3 numbers: a 64-bit mantissa with an explicit leading
// bit, then a 15-bit exponent with bias 16383 and the sign in the top bit. For 1.0, frexp gives
// 0.5 and exponent 1, so the mantissa is 2^63 and the exponent word is 0x3FFF. For -2.0 the
// exponent word is 0x4000|0x8000 = 0xC000.
QByteArray IsamLotusTarget::real10(double value)
{
    QByteArray out;
    // Zero and non-finite values are written as ten zero bytes.
    if (value == 0 || !std::isfinite(value))
        return QByteArray(10, '\0');
    int exponent = 0;
    const double fraction = std::frexp(std::abs(value), &exponent); // in [0.5, 1)
    // The fraction is below 1 and has at most 53 significant bits, so scaling it by 2^64 is exact
    // and fits in 64 bits.
    const quint64 mantissa = quint64(std::ldexp(fraction, 64)); // leading bit set, exact
    char m[8];
    qToLittleEndian(mantissa, m);
    out.append(m, 8);
    // Minus one because the extended format's leading mantissa bit stands for 2^0, while frexp's
    // fraction lies below 1.
    putU16(out, quint16((exponent - 1 + 16383) | (value < 0 ? 0x8000 : 0)));
    return out;
}

void IsamLotusTarget::record(quint16 opcode, const QByteArray &body)
{
    putU16(m_buffer, opcode);
    // The body length is a 16-bit field, so a record body is limited to 65535 bytes.
    putU16(m_buffer, quint16(body.size()));
    m_buffer.append(body);
}

// WK3 cells are addressed as row word, sheet byte and column byte. WK1 cells are addressed as
// format byte, column word and row word. The WK3 column byte is why createTable checks MaxCols.
QByteArray IsamLotusTarget::cellHead(int col, int row) const
{
    QByteArray b;
    if (m_release == Release::Wk3) {
        putU16(b, quint16(row));
        b.append(char(0)); // the one sheet
        b.append(char(col));
    } else {
        b.append(DefaultFormat);
        putU16(b, quint16(col));
        putU16(b, quint16(row));
    }
    return b;
}

quint16 IsamLotusTarget::labelOp() const
{
    return m_release == Release::Wk3 ? OpLabel3 : OpLabel;
}

// WK3 keeps a number as a 10-byte extended real; WK1 keeps it as an 8-byte little-endian IEEE
// double.
QByteArray IsamLotusTarget::numberBody(int col, int row, double value) const
{
    QByteArray b = cellHead(col, row);
    if (m_release == Release::Wk3) {
        b.append(real10(value));
    } else {
        char d[8];
        qToLittleEndian(value, d);
        b.append(d, 8);
    }
    return b;
}

QByteArray IsamLotusTarget::labelBody(int col, int row, const QString &text, QString *why)
{
    // The length is counted in UTF-16 units of the text, before encoding.
    if (text.size() > MaxLabel) {
        *why = QStringLiteral("a Lotus label holds at most %1 characters").arg(MaxLabel);
        return {};
    }
    QByteArray encoded;
    QString missing;
    const bool inCodePage = m_codePage.encode(text, encoded, &missing);
    // A NUL would end the label early, since the body closes with one. It is refused like a
    // character outside the code page, and the message names it as "NUL".
    if (!inCodePage || encoded.contains('\0')) {
        *why = QStringLiteral(
            "the character %1 of %2 cannot be written in a Lotus worksheet, which holds code page 437 text")
                   .arg(inCodePage ? QStringLiteral("NUL") : missing, IsamValue::quoted(text));
        return {};
    }
    // Body: cell head, the ' label prefix, the code page 437 bytes and a closing NUL.
    QByteArray b = cellHead(col, row);
    b.append('\'');
    b.append(encoded);
    b.append('\0');
    return b;
}

bool IsamLotusTarget::createTable(const QString &name, const QList<IsamColumn> &cols)
{
    if (!prepareTable(name, cols))
        return false;
    if (cols.size() > MaxCols)
        return fail(QStringLiteral("A Lotus worksheet has at most %1 columns.").arg(MaxCols));
    // Every column name is encoded before any file is made, so a name that cannot be a label
    // leaves nothing behind.
    QList<QByteArray> heads;
    for (int c = 0; c < cols.size(); ++c) {
        QString why;
        heads << labelBody(c, 0, cols[c].name, &why);
        if (heads.back().isEmpty())
            return fail(QStringLiteral("The column name %1 cannot be written: %2.").arg(cols[c].name, why));
    }
    m_writer = std::make_unique<SafeFileWriter>(filePath());
    const QString temporary = m_writer->temporaryPath();
    if (temporary.isEmpty()) {
        const QString why = m_writer->errorString();
        m_writer.reset();
        return fail(why);
    }
    // Written straight to the file: the rows are gathered in m_buffer already.
    m_fd = ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (m_fd < 0)
        return writeFailed(QString::fromLocal8Bit(std::strerror(errno)));
    // The extent of the sheet is patched in by finish().
    QByteArray bof;
    // The last row, the sheet count and the last column in the WK3 BOF start 12 bytes into the
    // file (Wk3Extent), and finish() rewrites them there.
    if (m_release == Release::Wk3) {
        putU16(bof, Wk3Version);
        putU16(bof, Wk3SubVersion);
        putU32(bof, 0);
        putU16(bof, 0); // last row
        bof.append(char(1)); // sheets
        bof.append(char(0)); // last column
        putU16(bof, 0);
        putU16(bof, 0);
        bof.append(char(1));
        bof.append(char(2));
        putU32(bof, 0);
        putU32(bof, 0);
        record(OpBof, bof);
    } else {
        // WK1: a BOF with the version, then a range record of four zero words (first column, first
        // row, last column, last row). finish() rewrites the last two at byte 14 (Wk1RangeEnd).
        putU16(bof, Wk1Version);
        record(OpBof, bof);
        QByteArray range;
        for (int i = 0; i < 4; ++i)
            putU16(range, 0);
        record(OpRange, range);
    }
    for (const QByteArray &h : heads)
        record(labelOp(), h);
    // Row 0 holds the column names, so data starts at row 1.
    m_nextRow = 1;
    return true;
}

bool IsamLotusTarget::appendRow(const QList<QVariant> &values)
{
    // m_fd is below 0 both before createTable and after a failed write, so either way no row is
    // taken.
    if (m_fd < 0)
        return refuseRow(QStringLiteral("The table has not been made."));
    // With rows counted from 1, rows 1 to MaxRows-1 hold data.
    if (m_nextRow >= MaxRows)
        return refuseRow(QStringLiteral("A Lotus worksheet holds %1 rows below its column names.").arg(MaxRows - 1));
    if (!coerceRow(values, m_row))
        return false;
    m_cells.resize(m_row.size());
    // An op of 0 means no record for that cell: a NULL, or a value left out.
    QList<quint16> ops(m_row.size(), 0);
    for (int c = 0; c < m_row.size(); ++c) {
        const QVariant &v = m_row[c];
        m_cells[c].clear();
        if (omb::isDbNull(v))
            continue;
        const IsamType::Kind kind = types()[c].kind;
        const QString text = v.typeId() == QMetaType::QString ? v.toString() : IsamValue::text(v);
        // A Decimal or Currency value becomes a number cell only when fitsDouble accepts its text;
        // otherwise it falls to a label.
        const bool decimalNumber
            = (kind == IsamType::Kind::Decimal || kind == IsamType::Kind::Currency) && IsamValue::fitsDouble(text);
        const bool smallWhole
            = v.typeId() == QMetaType::LongLong && v.toLongLong() >= -32768 && v.toLongLong() <= 32767;
        // WK1 has an integer record for whole numbers from -32768 to 32767. WK3 has none here, so
        // its small integers become number cells.
        if (smallWhole && m_release == Release::Wk1) {
            m_cells[c] = cellHead(c, m_nextRow);
            char b[2];
            qToLittleEndian(qint16(v.toLongLong()), b);
            m_cells[c].append(b, 2);
            ops[c] = OpInteger;
        } else if ((v.typeId() == QMetaType::LongLong && IsamValue::exactInDouble(v.toLongLong()))
            || (v.typeId() == QMetaType::Double && std::isfinite(v.toDouble())) || decimalNumber) {
            // A cell's number is a double: a whole number it would round is a
            // label of its digits (below), as NaN and the infinities are
            // labels of the grid's text.
            m_cells[c] = numberBody(c, m_nextRow, decimalNumber ? text.toDouble() : v.toDouble());
            ops[c] = m_release == Release::Wk3 ? OpNumber3 : OpNumber;
        } else {
            // What remains is text, binary data, dates, non-finite doubles, and whole numbers that
            // exactInDouble rejects. Each becomes a label of its text.
            QString why;
            m_cells[c] = labelBody(c, m_nextRow, text, &why);
            if (m_cells[c].isEmpty()) {
                // A false from valueNotHeld ends the row before any of its records is written.
                // Otherwise the cell stays empty, with its op still 0.
                if (!valueNotHeld(c, why))
                    return false;
                continue;
            }
            ops[c] = labelOp();
            // A number column's value that no cell's number holds: said so,
            // its label holds the grid's text.
            if (types()[c].isNumber()) {
                // The message shows the value as it was given, not its coerced form.
                const QString shown = IsamValue::shown(values[c]);
                const std::optional<double> other = IsamValue::nonFinite(v);
                valueNotHeld(c,
                    other
                        ? QStringLiteral("%1 is not a finite number, which is all a Lotus number cell holds").arg(shown)
                        : QStringLiteral("%1 has more digits than a Lotus number cell (a double) keeps").arg(shown),
                    true);
            }
        }
    }
    // Records are written only after every column passed, so a refused row adds nothing to the
    // sheet.
    for (int c = 0; c < m_row.size(); ++c)
        if (ops[c])
            record(ops[c], m_cells[c]);
    ++m_nextRow;
    noteRowAppended();
    // Once the buffer passes 64 KiB (65536 bytes) it is written out. A failure ends the export
    // through writeFailed, which closes the file, so the next appendRow finds no table.
    if (m_buffer.size() > (1 << 16)) {
        QString why;
        const bool ok = writeBytes(m_buffer, &why);
        m_buffer.clear();
        if (!ok)
            writeFailed(why);
    }
    return true;
}

bool IsamLotusTarget::finish()
{
    // After a failed write, error() already holds the reason, so it is kept and not replaced.
    if (m_fd < 0)
        return error().isEmpty() ? fail(QStringLiteral("The table has not been made.")) : false;
    record(OpEof, {});
    QString why;
    bool ok = writeBytes(m_buffer, &why);
    m_buffer.clear();
    // qMax keeps a table with no columns at 0 instead of wrapping. With 3 columns and 10 data
    // rows, m_nextRow is 11, which gives lastCol 2 and lastRow 10.
    const quint16 lastCol = quint16(qMax(0, int(columns().size()) - 1));
    const quint16 lastRow = quint16(m_nextRow - 1);
    QByteArray extent;
    if (m_release == Release::Wk3) {
        putU16(extent, lastRow);
        extent.append(char(1));
        extent.append(char(lastCol));
    } else {
        putU16(extent, lastCol);
        putU16(extent, lastRow);
    }
    // The extent is patched only when the records reached the file, so the first failure's reason
    // is the one reported.
    ok = ok && writeBytes(extent, &why, m_release == Release::Wk3 ? Wk3Extent : Wk1RangeEnd);
    // A failed close counts only when everything before it succeeded, so it does not hide an
    // earlier reason.
    if (::close(m_fd) != 0 && ok) {
        ok = false;
        why = QString::fromLocal8Bit(std::strerror(errno));
    }
    m_fd = -1;
    if (!ok)
        return writeFailed(why);
    // commitNew does not replace a file. When the name was taken during the export, madeMeanwhile
    // reports that instead of a write failure.
    if (!m_writer->commitNew())
        return m_writer->targetExisted() ? madeMeanwhile(filePath()) : writeFailed(m_writer->reason());
    m_writer.reset();
    setRowsKept(rowsAppended());
    return true;
}
