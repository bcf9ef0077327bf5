/*
 * Turns one value, or one field of a result row, into the text a result grid shows. textInto
 * writes common integer, string and binary types directly, shows NULL as a marker, and sends
 * floating-point and date-time values through fast writers; anything else goes through the
 * VB-style formatter. readInto tries the row's own text first, strips a fixed-width column's
 * padding and turns any exception into the error marker. text() and read() refresh the locale
 * format themselves, while textInto and readInto rely on the caller to refresh it.
 */
#include "ResultCellText.h"
#include <ombRuntime/ResultTextFormat.h>

#include <ombRuntime/BinaryHex.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/MomentText.h>
#include <ombRuntime/ResultRow.h>
#include <ombRuntime/ValueText.h>
#include <ombRuntime/VbFormat.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <charconv>
#include <exception>

// The grid's text of a value, as a QString.

namespace {

using ValueText::setLatin1;

template <typename Int> void setInteger(QString &out, Int v)
{
    // Twenty-four bytes hold any 64-bit integer with its sign: 20 digits plus a minus sign at
    // most.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    setLatin1(out, buf, r.ptr - buf);
}

// False when MomentText cannot write the value; textInto then falls back to vbFormat.
bool fastText(const QVariant &value, QString &out)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        char buf[ResultTextFormat::kDoubleChars];
        char *end = value.typeId() == QMetaType::Float
            ? ValueText::putSingle(buf, *static_cast<const float *>(value.constData()))
            : ResultTextFormat::putDouble(buf, *static_cast<const double *>(value.constData()));
        setLatin1(out, buf, end - buf);
        return true;
    }
    default:
        return MomentText::textInto(value, out);
    }
}

} // namespace

void ResultCellText::refreshLocale()
{
    ResultTextFormat::refresh();
}

QString ResultCellText::text(const QVariant &value)
{
    refreshLocale();
    QString out;
    textInto(value, out);
    return out;
}

void ResultCellText::textInto(const QVariant &value, QString &out)
{
    // The common column types go straight to text: a million-row read calls this
    // for every cell.
    switch (value.typeId()) {
    case QMetaType::QString:
        out = value.toString();
        return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
        setInteger(out, value.toInt());
        return;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        setInteger(out, value.toUInt());
        return;
    case QMetaType::LongLong:
    case QMetaType::Long:
        setInteger(out, value.toLongLong());
        return;
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        setInteger(out, value.toULongLong());
        return;
    case QMetaType::QByteArray:
        // Binary data in the one hexadecimal form the exports write too: its
        // bytes decoded as text would show as boxes and copy as NULs.
        out = omb::binaryHex(*static_cast<const QByteArray *>(value.constData()));
        return;
    default:
        break;
    }
    // Reached only by types the switch above did not handle.
    if (omb::isDbNull(value)) {
        out = nullText();
        return;
    }
    if (!fastText(value, out))
        out = omb::vbFormat(value, QString());
}

QString ResultCellText::read(const ResultRow &row, int index, bool *failed)
{
    refreshLocale();
    QString out;
    readInto(row, index, out, failed);
    return out;
}

void ResultCellText::readInto(const ResultRow &row, int index, QString &out, bool *failed)
{
    if (failed)
        *failed = false;
    try {
        // The row's own text is used when it has one; otherwise the exact value is converted.
        if (!row.text(index, out))
            textInto(row.exactValue(index), out);
        // A fixed-width column's padding is no part of the value's text.
        if (out.endsWith(u' ')) {
            // The text is cut only when unpaddedSize reports fewer characters than it has.
            const qsizetype n = ValueText::unpaddedSize(row.type(index), out.utf16(), out.size());
            if (n < out.size())
                out.truncate(n);
        }
    } catch (const std::exception &) {
        if (failed)
            *failed = true;
        out = errorText();
    }
}

void ResultCellText::numberInto(qint64 number, QString &out)
{
    setInteger(out, number);
}
