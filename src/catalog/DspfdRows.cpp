/*
 * Turns the values of DSPFD outfile rows into 32-bit counts, flags and member records, raising
 * OmbError for anything it cannot take whole. count dispatches on the QVariant's type: integers
 * are range-checked in 64 bits, doubles are rounded, and anything else is parsed as decimal text.
 * tableStats requires every count, while indexStats reads a null count as 0.
 */
#include "DspfdRows.h"

#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/OmbError.h>

#include <cmath>
#include <limits>

namespace {

const QString kSource = QStringLiteral("DspfdRows");
constexpr qint64 kMaxCount = std::numeric_limits<qint32>::max();

bool isNull(const QVariant &v)
{
    // An empty QVariant (no value at all) and a database NULL both count as null.
    return !v.isValid() || omb::isDbNull(v);
}

[[noreturn]] void invalidNull(const QString &column)
{
    throw OmbError(94, kSource, QStringLiteral("Invalid use of Null (%1)").arg(column));
}

[[noreturn]] void overflow(const QString &column, const QString &shown)
{
    throw OmbError(6, kSource,
        QStringLiteral("Overflow: the DSPFD outfile column %1 holds %2, not a count of 0 to 2147483647")
            .arg(column, shown));
}

[[noreturn]] void typeMismatch(const QString &column, const QString &shown)
{
    throw OmbError(13, kSource,
        QStringLiteral("Type mismatch: the DSPFD outfile column %1 holds \"%2\", not a number").arg(column, shown));
}

// What an error shows of a value: enough to recognise it, never a whole page.
QString shown(const QString &text)
{
    return text.size() <= 40 ? text : text.left(40) + QStringLiteral("...");
}

qint32 fromWhole(qint64 n, const QString &column)
{
    // Checked before the cast, so 3000000000 raises Overflow instead of wrapping to a negative
    // number.
    if (n < 0 || n > kMaxCount)
        overflow(column, QString::number(n));
    return qint32(n);
}

qint32 fromDouble(double d, const QString &column)
{
    if (std::isnan(d))
        typeMismatch(column, QString::number(d));
    // Halves to the even neighbour, as the host's and VB's conversions round;
    // the range is checked on the double, before any cast.
    const double r = std::nearbyint(d);
    // Written as a negated range test so that infinities also fail it. -0.4 rounds to -0, which
    // passes and gives 0; -0.6 rounds to -1 and overflows.
    if (!(r >= 0.0 && r <= double(kMaxCount)))
        overflow(column, QString::number(d, 'g', 17));
    return qint32(r);
}

// A decimal as the driver writes it: an optional sign, digits, an optional
// fraction. The fraction rounds half to even. Digits beyond what a count can
// hold are an overflow, never a wrapped number.
qint32 fromText(const QString &raw, const QString &column)
{
    const QString text = raw.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    qint64 whole = 0;
    bool tooBig = false;
    // Counts integer and fraction digits together, so ".5" is a number but "+", "." or an empty
    // text is not.
    qsizetype digits = 0;
    // Once whole passes 2147483648 it stops growing, so a long digit string cannot overflow the
    // qint64; 2147483648 itself is kept and overflows below.
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i, ++digits) {
        if (!tooBig) {
            whole = whole * 10 + (text[i].unicode() - '0');
            tooBig = whole > kMaxCount + 1;
        }
    }
    // 0 below a half, 1 a half exactly, 2 above.
    int fraction = 0;
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        ++i;
        // Only the first fraction digit decides below, at or above a half; a later non-zero digit
        // lifts an exact half above it. "2.49" is below, "2.5" a half, "2.501" above.
        for (qsizetype first = i; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9');
             ++i, ++digits) {
            const int d = text[i].unicode() - '0';
            if (i == first)
                fraction = d > 5 ? 2 : d == 5 ? 1 : 0;
            else if (fraction == 1 && d != 0)
                fraction = 2;
        }
    }
    // Anything left after the number, such as "12a", "1e5" or "1,000", is a type mismatch.
    if (digits == 0 || i != text.size())
        typeMismatch(column, shown(text));
    // Half to even: "2.5" gives 2, "3.5" gives 4, "2.501" gives 3.
    if (!tooBig && (fraction == 2 || (fraction == 1 && whole % 2 == 1)))
        ++whole;
    // A sign passes only on zero: "-0" and "-0.5" (a half rounding to the even 0) give 0, while
    // "-0.6" rounds to 1 and overflows.
    if (tooBig || (negative && whole != 0) || whole > kMaxCount)
        overflow(column, shown(text));
    return qint32(whole);
}

const QVariant &column(const DspfdRows::Row &row, const QString &name)
{
    // The hash is searched by exact name; every name asked for in this file is upper case.
    const auto it = row.constFind(name);
    if (it == row.constEnd())
        throw OmbError(AdoErrorCode::adErrItemNotFound, kSource,
            QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal. "
                           "(%1)")
                .arg(name));
    return *it;
}

qint32 countOrZero(const DspfdRows::Row &row, const QString &name)
{
    const QVariant &v = column(row, name);
    // A null reads as 0; any other value still goes through count and can raise.
    return isNull(v) ? 0 : DspfdRows::count(v, name);
}

qint32 requiredCount(const DspfdRows::Row &row, const QString &name)
{
    const QVariant &v = column(row, name);
    if (isNull(v))
        invalidNull(name);
    return DspfdRows::count(v, name);
}

bool flag(const DspfdRows::Row &row, const QString &name)
{
    const QVariant &v = column(row, name);
    // Only "Y" after trimming is true; "y", "N", an empty text or a null is false.
    return !isNull(v) && v.toString().trimmed() == QLatin1String("Y");
}

QString memberText(const QVariantList &columns, int i, const char *name)
{
    const QString column = QString::fromLatin1(name);
    if (i >= columns.size())
        throw OmbError(AdoErrorCode::adErrItemNotFound, kSource,
            QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal. "
                           "(%1)")
                .arg(column));
    if (isNull(columns[i]))
        invalidNull(column);
    return columns[i].toString();
}

} // namespace

namespace DspfdRows {

qint32 count(const QVariant &value, const QString &column)
{
    if (isNull(value))
        invalidNull(column);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        // Every signed width is widened to 64 bits, so one range check covers them all.
        return fromWhole(value.toLongLong(), column);
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong n = value.toULongLong();
        if (n > qulonglong(kMaxCount))
            overflow(column, QString::number(n));
        return qint32(n);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble(), column);
    case QMetaType::QByteArray:
        return fromText(QString::fromLatin1(value.toByteArray()), column);
    default:
        // Anything else goes through its text form: a string of digits parses, while a bool's
        // "true" or a type with no text form is a type mismatch.
        return fromText(value.toString(), column);
    }
}

Mlist member(const QVariantList &columns)
{
    Mlist m;
    m.Name = memberText(columns, 0, "MLNAME");
    m.LastChange = memberText(columns, 1, "LSTUPD");
    m.Description = memberText(columns, 2, "MLMTXT").trimmed();
    return m;
}

MemberStats tableStats(const Row &row)
{
    MemberStats s;
    s.totalEntries = requiredCount(row, QStringLiteral("NUM_ENTRIES"));
    s.deletedEntries = requiredCount(row, QStringLiteral("DELETED_ENTRIES"));
    return s;
}

MemberStats indexStats(const Row &row, int keyColumns)
{
    MemberStats s;
    s.totalEntries = countOrZero(row, QStringLiteral("NUM_ENTRIES"));
    s.selectOmit = flag(row, QStringLiteral("SELECT_OMIT"));
    s.joinLogical = flag(row, QStringLiteral("JOIN_LOGICAL"));
    s.deletedEntries = countOrZero(row, QStringLiteral("DELETED_ENTRIES"));
    s.eviUniqueKeys = countOrZero(row, QStringLiteral("EVI_UNIQUE_KEYS"));
    s.eviOverflowKeyValues = countOrZero(row, QStringLiteral("EVI_OVERFLOW_KV"));
    // Clamped to the four slots: keyColumns 6 reads four columns, 0 or a negative value reads
    // none.
    const int read = qBound(0, keyColumns, int(s.keyValues.size()));
    for (int i = 0; i < read; ++i)
        s.keyValues[std::size_t(i)] = countOrZero(row, QStringLiteral("KV_FIELD%1").arg(i + 1));
    return s;
}

} // namespace DspfdRows
