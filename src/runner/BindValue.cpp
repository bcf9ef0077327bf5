/*
 * Turns the text a user types for a bind marker into the value bound for its ADO type, and shows
 * bound values back as text. convert checks the null keyword first, then applies the type's rules:
 * length and padding for character types, parseNumber plus range checks for numbers, date and time
 * parsing, and a literal-like guess for untyped markers. On failure convert returns false with a
 * message naming the bind position n. parseNumber also yields the number as plain decimal text,
 * which exact numeric types bind instead of a double.
 */
#include "BindValue.h"

#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/VbFormat.h>

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace BindValue {

QString displayText(const QVariant &value)
{
    // A database null shows as the null keyword, the same text convert accepts back as null.
    if (omb::isDbNull(value))
        return NullKeyword;
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A date-time at exactly midnight shows as its date alone; milliseconds are shown only
        // when nonzero.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(
            dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        // 15 significant digits show 0.1 as "0.1" rather than its full binary expansion; a float
        // uses 7 for the same reason.
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Float:
        return QString::number(double(value.toFloat()), 'g', 7);
    default:
        return value.toString();
    }
}

bool parseNumber(const QString &text, double *value, QString *decimalText)
{
    // Text too large for a number still passes this gate, so the caller can report it as out of
    // range rather than as not numeric.
    if (!omb::vbIsNumeric(QVariant(text)) && !omb::vbIsNumberOutOfRange(text))
        return false;
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)
        || t.startsWith(QLatin1String("&O"), Qt::CaseInsensitive)) {
        qint64 whole = 0;
        // A hex or octal literal that does not fit yields infinity with no decimal text and still
        // returns true; convert turns that infinity into the out-of-range message.
        if (!omb::vbRadixLiteral(t, &whole)) {
            // Too large for any integer the literal can stand for.
            *value = std::numeric_limits<double>::infinity();
            if (decimalText)
                decimalText->clear();
            return true;
        }
        *value = double(whole);
        if (decimalText)
            *decimalText = QString::number(whole);
        return true;
    }
    bool negative = false;
    // Accounting parentheses mark a negative: "(1,234.50)" becomes "1234.50" with negative set.
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
        negative = true;
        t = t.mid(1, t.size() - 2);
    }
    t.remove(QLatin1Char(' '));
    t.remove(QLatin1Char('$'));
    t.remove(QLatin1Char(','));
    // A trailing sign is accepted as well: "12-" is -12. Signs toggle, so "(5-)" ends positive 5.
    if (t.endsWith(QLatin1Char('-')) || t.endsWith(QLatin1Char('+'))) {
        if (t.endsWith(QLatin1Char('-')))
            negative = !negative;
        t.chop(1);
    }
    if (t.startsWith(QLatin1Char('-'))) {
        negative = !negative;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1Char('+'))) {
        t.remove(0, 1);
    }
    // A D exponent is read as E: "1.5D3" parses as 1500.
    t.replace(QLatin1Char('d'), QLatin1Char('e')).replace(QLatin1Char('D'), QLatin1Char('e'));
    bool ok = false;
    const double magnitude = t.toDouble(&ok);
    if (!ok)
        return false;
    *value = negative ? -magnitude : magnitude;
    if (decimalText) {
        // Exponent input has no digit string to keep, so the value itself is printed with 17
        // significant digits: "1.5e3" gives "1500".
        if (t.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
            *decimalText = QString::number(*value, 'g', 17);
        } else {
            QString digits = t;
            if (digits.startsWith(QLatin1Char('.')))
                digits.prepend(QLatin1Char('0'));
            if (digits.endsWith(QLatin1Char('.')))
                digits.chop(1);
            // Leading zeros are dropped but one stays before the point: "007.5" gives "7.5", "000"
            // gives "0", ".5" gives "0.5".
            while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')) && digits.at(1) != QLatin1Char('.'))
                digits.remove(0, 1);
            // A negative zero such as "-0.00" is written without its minus sign, as "0.00".
            const bool zero = QString(digits).remove(QLatin1Char('0')).remove(QLatin1Char('.')).isEmpty();
            *decimalText = (negative && !zero ? QStringLiteral("-") : QString()) + digits;
        }
    }
    return true;
}

namespace {

// n is the bind marker's position, shown in each message so the user can find the value.
QString notNumeric(int n)
{
    return QStringLiteral("Bind data # ") + QString::number(n) + QStringLiteral(" is not numeric!");
}

QString outOfRange(int n)
{
    return QStringLiteral("Bind data # ") + QString::number(n) + QStringLiteral(" is out of range!");
}

QString notDate(int n)
{
    return QStringLiteral("Bind data # ") + QString::number(n) + QStringLiteral(" can not be converted to a date!");
}

// A declared length counts characters, as the server counts them: a character
// outside the Basic Multilingual Plane (an emoji) is one, though a QString
// holds it in two UTF-16 units.
qint64 characters(const QString &text)
{
    qint64 n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Only a high surrogate directly followed by a low one is skipped, so the pair counts
        // once: "a" plus an emoji has size 3 and counts 2; an unpaired surrogate counts as one.
        if (!(text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()))
            ++n;
    }
    return n;
}

// A marker of no type (adVariant: the driver knows none, as SQLite's does not)
// binds what a literal typed in its place would be: a whole number in the
// 64-bit range as an integer, a decimal or exponent number as a double, and
// anything else as text. A number with a leading zero (007), a plus sign or
// blanks inside is a code, not a number: it stays text, so that nothing the
// user typed is lost (a column of numbers still compares it as a number).
QVariant untypedValue(const QString &t)
{
    const QString s = t.trimmed();
    static const QRegularExpression whole(QStringLiteral(R"(^-?(0|[1-9][0-9]*)$)"));
    static const QRegularExpression real(
        QStringLiteral(R"(^-?(0|[1-9][0-9]*)(\.[0-9]+([eE][-+]?[0-9]+)?|[eE][-+]?[0-9]+)$)"));
    if (whole.match(s).hasMatch()) {
        bool ok = false;
        const qint64 n = s.toLongLong(&ok);
        if (ok)
            return QVariant(n);
        // A whole number past the 64-bit range, such as one of twenty digits, still binds as a
        // number, as a double.
        return QVariant(s.toDouble());
    }
    if (real.match(s).hasMatch()) {
        bool ok = false;
        const double d = s.toDouble(&ok);
        // A real literal whose value overflows, such as "1e999", is not finite and falls through
        // to text; "1." does not match and stays text too.
        if (ok && std::isfinite(d))
            return QVariant(d);
    }
    return QVariant(s);
}

const QString kZeroLength
    = QStringLiteral("Can not bind zero length strings.... if you wish to use a null, user the #NULL# keyword....");

} // namespace

bool convert(int adoType, qint64 length, const QString &t, int n, QVariant *value, QString *message)
{
    // The keyword is matched after trimming and upper-casing, so any case and surrounding blanks
    // bind a null whatever the type.
    if (t.trimmed().toUpper() == NullKeyword) {
        *value = omb::dbNull();
        return true;
    }
    switch (adoType) {
    case adChar: {
        // Trailing blanks are the padding of a CHAR value, not data.
        QString core = t;
        while (core.endsWith(QLatin1Char(' ')))
            core.chop(1);
        const qint64 coreLength = characters(core);
        // The length test runs before the empty test. With length 5, "ab  " becomes "ab" plus
        // three blanks; text of blanks alone pads to all blanks; a length of 0 binds the text as
        // typed.
        if (length > 0 && coreLength > length) {
            *message = QStringLiteral("Data is too long for parameter ") + QString::number(n);
            return false;
        }
        if (t.isEmpty()) {
            *message = kZeroLength;
            return false;
        }
        *value = length > 0 ? QVariant(core + QString(qsizetype(length - coreLength), QLatin1Char(' '))) : QVariant(t);
        return true;
    }
    case adVarChar:
        // VarChar text is not trimmed: its blanks count toward the length and are bound.
        if (length > 0 && characters(t) > length) {
            *message = QStringLiteral("VarChar Data in Bind # ") + QString::number(n) + QStringLiteral(" is too long");
            return false;
        }
        if (t.isEmpty()) {
            *message = kZeroLength;
            return false;
        }
        *value = t;
        return true;
    case adNumeric:
    case adDecimal:
    case adInteger:
    case adSmallInt:
    case adSingle:
    case adDouble: {
        double d = 0;
        QString digits;
        if (!parseNumber(t, &d, &digits)) {
            *message = notNumeric(n);
            return false;
        }
        if (!std::isfinite(d)) {
            *message = outOfRange(n);
            return false;
        }
        switch (adoType) {
        case adNumeric:
        case adDecimal:
            *value = digits;
            return true;
        case adInteger: {
            // nearbyint rounds in the current rounding mode, by default to the nearest even on
            // ties: 2.5 binds 2, 3.5 binds 4.
            const double r = std::nearbyint(d);
            if (r < double(std::numeric_limits<qint32>::min()) || r > double(std::numeric_limits<qint32>::max())) {
                *message = outOfRange(n);
                return false;
            }
            *value = QVariant(qint32(r));
            return true;
        }
        case adSmallInt: {
            const double r = std::nearbyint(d);
            if (r < -32768.0 || r > 32767.0) {
                *message = outOfRange(n);
                return false;
            }
            *value = QVariant(int(r));
            return true;
        }
        case adSingle:
            if (std::fabs(d) > double(std::numeric_limits<float>::max())) {
                *message = outOfRange(n);
                return false;
            }
            *value = QVariant(double(float(d)));
            return true;
        default:
            *value = QVariant(d);
            return true;
        }
    }
    case adDate:
    case adDBTimeStamp: {
        bool ok = false;
        const QDateTime dt = omb::vbToDate(t, &ok);
        if (!ok) {
            *message = notDate(n);
            return false;
        }
        // The time of day the user typed is part of the value.
        *value = dt;
        return true;
    }
    case adDBTime: {
        bool ok = false;
        // The text is first parsed behind a fixed date prefix, so it must read as a time of day;
        // it must also parse alone, and only the time part of that result is bound.
        omb::vbToDate(QStringLiteral("01/01/1980 ") + t, &ok);
        bool alone = false;
        const QDateTime dt = ok ? omb::vbToDate(t, &alone) : QDateTime();
        if (!ok || !alone) {
            *message = notDate(n);
            return false;
        }
        *value = dt.time();
        return true;
    }
    case adVariant:
        *value = untypedValue(t);
        return true;
    default:
        *value = t.trimmed();
        return true;
    }
}

} // namespace BindValue
