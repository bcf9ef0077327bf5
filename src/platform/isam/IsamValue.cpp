#include "IsamValue.h"

#include <ombRuntime/AdoTimestamp.h>
#include <ombRuntime/BinaryHex.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/ValueText.h>

#include <QDateTime>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace {

QVariant refuse(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return {};
}

bool isText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString;
}

// The value as a whole number, if it is one.
std::optional<qlonglong> wholeNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? -1 : 0;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::LongLong:
    case QMetaType::Long:
        return v.toLongLong();
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        if (v.toULongLong() > quint64(std::numeric_limits<qlonglong>::max()))
            return std::nullopt;
        return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.2e18)
            return qlonglong(d);
        return std::nullopt;
    }
    default: {
        bool ok = false;
        const qlonglong n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
        // "12.000" from a decimal column is a whole number too
        static const QRegularExpression zeros(QStringLiteral(R"(^\s*([+-]?\d+)\.0*\s*$)"));
        const QRegularExpressionMatch m = zeros.match(v.toString());
        if (m.hasMatch()) {
            const qlonglong w = m.captured(1).toLongLong(&ok);
            if (ok)
                return w;
        }
        return std::nullopt;
    }
    }
}

// A whole number that a double would round (beyond 2^53): its 64 bits, or the
// digits of a text beyond them. Nothing for any other value.
std::optional<QVariant> roundedInteger(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong: {
        const qlonglong n = v.toLongLong();
        if (IsamValue::exactInDouble(n))
            return std::nullopt;
        return QVariant(n);
    }
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong n = v.toULongLong();
        if (n > qulonglong(std::numeric_limits<qlonglong>::max()))
            return QVariant(QString::number(n));
        if (IsamValue::exactInDouble(qlonglong(n)))
            return std::nullopt;
        return QVariant(qlonglong(n));
    }
    case QMetaType::QString: {
        const QStringView t = QStringView(*static_cast<const QString *>(v.constData())).trimmed();
        const qsizetype first = t.startsWith(u'-') ? 1 : 0;
        if (t.size() - first <= 15)
            return std::nullopt;
        for (qsizetype i = first; i < t.size(); ++i)
            if (t[i] < u'0' || t[i] > u'9')
                return std::nullopt;
        bool ok = false;
        const qlonglong n = t.toLongLong(&ok);
        if (ok)
            return IsamValue::exactInDouble(n) ? std::nullopt : std::optional<QVariant>(QVariant(n));
        return QVariant(t.toString());
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> realNumber(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? -1.0 : 0.0;
    if (v.typeId() == QMetaType::Float) {
        // A Single is the number its seven digits show (1.1, where the double
        // it widens to is 1.10000002384186), as the grid shows it.
        const float f = *static_cast<const float *>(v.constData());
        if (!std::isfinite(f))
            return std::nullopt;
        return ValueText::singleText(f).toDouble();
    }
    bool ok = false;
    const double d = isText(v) ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// The decimal text of the value. With `fixed` decimals (a field that has
// them), exactly `scale` decimals and at most `precision` digits in all, or
// nothing when it does not fit. Otherwise the number with the decimals it
// has, as the grid shows it, and no limit from the column's digits: a field
// without decimals of its own holds what the source gave. A text in that form
// already is given back as it is, without a copy: this runs for every
// decimal value.
std::optional<QString> decimalText(const QVariant &v, int precision, int scale, bool fixed, QString *why)
{
    QString raw;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const std::optional<double> d = realNumber(v);
        if (!d) {
            *why = QStringLiteral("is not a number");
            return std::nullopt;
        }
        // The grid's text where it is plain digits; one it shows with an
        // exponent is its fifteen digits written out, never the binary
        // digits past them (9223372036854775808 kept as a double is
        // 9223372036854780000, as the grid's 9.22337203685478E+18 says, not
        // 9223372036854779904).
        if (!fixed)
            raw = ValueText::exportDoubleText(*d);
        if (fixed) {
            const std::optional<QByteArray> digits = IsamValue::fixedDigits(*d, scale, why);
            if (!digits)
                return std::nullopt;
            raw = QString::fromLatin1(*digits);
        } else if (raw.contains(u'E')) {
            raw = QString::fromLatin1(ValueText::plainDigits(*d));
        }
    } else if (v.typeId() == QMetaType::QString) {
        raw = *static_cast<const QString *>(v.constData());
    } else if (const std::optional<qlonglong> n = wholeNumber(v)) {
        raw = QString::number(*n);
    } else {
        raw = v.toString();
    }
    const QStringView all(raw);
    const QStringView text = all.trimmed();
    // sign, digits, optional point and digits: read by hand
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto isDigit = [&](qsizetype k) { return text[k].unicode() >= u'0' && text[k].unicode() <= u'9'; };
    QChar sign;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        sign = text[i++];
    qsizetype wholeStart = i;
    while (i < n && isDigit(i))
        ++i;
    const qsizetype wholeEnd = i;
    bool point = false;
    qsizetype fractionStart = i;
    qsizetype fractionEnd = i;
    if (i < n && text[i] == u'.') {
        point = true;
        fractionStart = ++i;
        while (i < n && isDigit(i))
            ++i;
        fractionEnd = i;
    }
    if (i != n || (wholeEnd == wholeStart && fractionEnd == fractionStart)) {
        *why = QStringLiteral("is not a number");
        return std::nullopt;
    }
    while (wholeEnd - wholeStart > 1 && text[wholeStart] == u'0')
        ++wholeStart;
    const qsizetype givenFraction = fractionEnd - fractionStart;
    if (!fixed) {
        bool zero = true;
        for (qsizetype k = wholeStart; k < fractionEnd; ++k)
            zero = zero && (text[k] == u'0' || text[k] == u'.');
        const bool negative = sign == u'-' && !zero;
        // Already "-123.4500" with no sign, zeros or blanks the grid does not show.
        if (text.size() == all.size() && sign != u'+' && (sign != u'-' || negative)
            && wholeStart == (sign.isNull() ? 0 : 1) && wholeEnd > wholeStart && point == (givenFraction > 0))
            return raw;
        QString out;
        if (negative)
            out += u'-';
        if (wholeEnd > wholeStart)
            out += text.sliced(wholeStart, wholeEnd - wholeStart);
        else
            out += u'0';
        if (givenFraction > 0) {
            out += u'.';
            out += text.sliced(fractionStart, givenFraction);
        }
        return out;
    }
    while (fractionEnd - fractionStart > scale && text[fractionEnd - 1] == u'0')
        --fractionEnd;
    if (fractionEnd - fractionStart > scale) {
        *why = QStringLiteral("has more than %1 decimal places").arg(scale);
        return std::nullopt;
    }
    const bool wholeZero = wholeEnd == wholeStart || (wholeEnd - wholeStart == 1 && text[wholeStart] == u'0');
    const int wholeDigits = wholeZero ? 0 : int(wholeEnd - wholeStart);
    if (wholeDigits > precision - scale) {
        *why = QStringLiteral("has more than %1 digits before the decimal point").arg(precision - scale);
        return std::nullopt;
    }
    bool fractionZero = true;
    for (qsizetype k = fractionStart; k < fractionEnd; ++k)
        fractionZero = fractionZero && text[k] == u'0';
    const bool negative = sign == u'-' && !(wholeZero && fractionZero);
    // Already "-123.45" with the scale's decimals, nothing around it.
    const bool normal = text.size() == all.size() && sign != u'+' && (sign != u'-' || negative)
        && wholeStart == (sign.isNull() ? 0 : 1) && wholeEnd > wholeStart && point == (scale > 0)
        && givenFraction == scale && fractionEnd - fractionStart == scale;
    if (normal)
        return raw;
    QString out;
    out.reserve(wholeDigits + scale + 3);
    if (negative)
        out += u'-';
    if (wholeZero)
        out += u'0';
    else
        out += text.sliced(wholeStart, wholeEnd - wholeStart);
    if (scale > 0) {
        out += u'.';
        out += text.sliced(fractionStart, fractionEnd - fractionStart);
        for (qsizetype k = fractionEnd - fractionStart; k < scale; ++k)
            out += u'0';
    }
    return out;
}

std::optional<QVariant> dateTimeValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return v;
    default:
        break;
    }
    const QString s = v.toString().trimmed();
    if (const QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd")); d.isValid())
        return QVariant(d);
    // A moment with a zone is not the local one a date field keeps: its text stays a text.
    if (const QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
        dt.isValid() && dt.timeSpec() == Qt::LocalTime)
        return QVariant(dt);
    if (const QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); dt.isValid())
        return QVariant(dt);
    if (const QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss")); dt.isValid())
        return QVariant(dt);
    if (const QTime t = QTime::fromString(s, Qt::ISODateWithMs); t.isValid())
        return QVariant(t);
    return std::nullopt;
}

// yyyy-MM-dd by hand: QDate::toString's calendar machinery costs more than
// the rest of a row.
void appendDate(QByteArray &out, const QDate &d)
{
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    if (y < 1 || y > 9999) {
        out += d.toString(Qt::ISODate).toLatin1();
        return;
    }
    char b[10];
    out.append(b, ValueText::putIsoDate(b, y, m, day) - b);
}

void appendTime(QByteArray &out, const QTime &t)
{
    char b[20];
    out.append(b, ValueText::putIsoTimeMs(b, t.hour(), t.minute(), t.second(), t.msec()) - b);
}

} // namespace

namespace IsamValue {

QString shown(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        return omb::binaryHex(*static_cast<const QByteArray *>(v.constData()));
    case QMetaType::Double:
        return ValueText::doubleText(v.toDouble());
    case QMetaType::Float:
        return ValueText::singleText(v.toFloat());
    case QMetaType::QDate:
    case QMetaType::QTime:
        return text(v);
    case QMetaType::QDateTime: {
        // As the grid shows a date with a time: midnight is the day alone.
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0))
            return text(QVariant(dt.date()));
        return text(QVariant(dt.date())) + u'T' + text(QVariant(dt.time()));
    }
    default:
        break;
    }
    if (v.metaType() == QMetaType::fromType<AdoTimestamp>())
        return static_cast<const AdoTimestamp *>(v.constData())->isoText('T');
    return v.toString();
}

QString quoted(const QString &text)
{
    constexpr qsizetype most = 80;
    if (text.size() <= most)
        return u'\'' + text + u'\'';
    return u'\'' + text.left(most - 3) + QStringLiteral("...'");
}

QVariant millisecondValue(const AdoTimestamp &value)
{
    AdoTimestamp cut = value;
    cut.nanoseconds = value.nanoseconds / 1000000 * 1000000;
    cut.picoseconds = 0;
    cut.digits = static_cast<signed char>(cut.nanoseconds != 0 ? 3 : 0);
    // The host's 24:00:00 and a moment the local clock skips keep this form
    // (value()): each target writes it as its own type allows.
    return cut.value();
}

QVariant coerce(const IsamType &type, bool notNull, const QVariant &value, QString *error)
{
    using Kind = IsamType::Kind;
    // Most values arrive in their column's normal form already: taken as they
    // are, without the conversions below (this runs for every value exported).
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        if (type.kind == Kind::Long || type.kind == Kind::Short) {
            const qlonglong n = value.typeId() == QMetaType::Int ? *static_cast<const int *>(value.constData())
                                                                 : *static_cast<const qlonglong *>(value.constData());
            const qlonglong low = type.kind == Kind::Short ? -32768 : std::numeric_limits<qint32>::min();
            const qlonglong high = type.kind == Kind::Short ? 32767 : std::numeric_limits<qint32>::max();
            if (n >= low && n <= high)
                return QVariant(n);
        }
        break;
    case QMetaType::Double:
        if (type.kind == Kind::Double && std::isfinite(*static_cast<const double *>(value.constData())))
            return value;
        break;
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        if (type.kind == Kind::DateTime)
            return value;
        break;
    case QMetaType::QString:
        if (type.kind == Kind::LongText
            || (type.kind == Kind::Text && static_cast<const QString *>(value.constData())->size() <= type.size))
            return value;
        break;
    default:
        break;
    }
    if (value.metaType() == QMetaType::fromType<AdoTimestamp>()) {
        // Every digit of its fraction where the target writes text; the
        // target's own date type takes the QDateTime (IsamTarget::coerceRow).
        const auto *t = static_cast<const AdoTimestamp *>(value.constData());
        if (type.kind == Kind::DateTime && !type.dateOnly)
            return value;
        // A text column takes its text (below), with every digit.
        if (type.kind != Kind::Text && type.kind != Kind::LongText) {
            const QVariant ms = millisecondValue(*t);
            if (ms.metaType() != QMetaType::fromType<AdoTimestamp>())
                return coerce(type, notNull, ms, error);
            // No QDateTime holds it (24:00:00, a moment the local clock skips):
            // a date column takes its day where it is one at midnight.
            if (type.kind == Kind::DateTime && !t->isTimeOfDay() && t->picosecondsOfDay() == 0)
                return QVariant(t->date);
            return refuse(error,
                QStringLiteral("'%1' is not %2")
                    .arg(shown(value),
                        type.kind == Kind::DateTime ? QStringLiteral("a date alone") : QStringLiteral("a number")));
        }
    }
    if (omb::isDbNull(value) || omb::isEmptyValue(value)) {
        if (notNull)
            return refuse(error, QStringLiteral("NULL is not allowed here"));
        return omb::dbNull();
    }
    // Binary data is what the grid shows of it, its hexadecimal: a text in a
    // text column, and never a number, date or truth value, whatever its
    // bytes would spell as characters.
    const bool binary = value.typeId() == QMetaType::QByteArray;
    switch (type.kind) {
    case Kind::Short:
    case Kind::Long: {
        const std::optional<qlonglong> n = binary ? std::optional<qlonglong>() : wholeNumber(value);
        if (!n)
            return refuse(error, QStringLiteral("'%1' is not a whole number").arg(shown(value)));
        const qlonglong whole = *n;
        const qlonglong low = type.kind == Kind::Short ? -32768 : std::numeric_limits<qint32>::min();
        const qlonglong high = type.kind == Kind::Short ? 32767 : std::numeric_limits<qint32>::max();
        if (whole < low || whole > high)
            return refuse(error, QStringLiteral("%1 is outside %2 to %3").arg(whole).arg(low).arg(high));
        return QVariant(whole);
    }
    case Kind::Single:
    case Kind::Double: {
        // A double column takes an integer as the integer it is where a
        // double would round it: each target writes it as exactly as it can.
        if (type.kind == Kind::Double)
            if (std::optional<QVariant> n = roundedInteger(value))
                return *n;
        const std::optional<double> d = binary ? std::nullopt : realNumber(value);
        if (!d) {
            if (const std::optional<double> other = binary ? std::nullopt : nonFinite(value))
                return refuse(error, QStringLiteral("%1 is not a finite number").arg(ValueText::doubleText(*other)));
            return refuse(error, QStringLiteral("'%1' is not a number").arg(shown(value)));
        }
        if (type.kind == Kind::Single && std::abs(*d) > double(std::numeric_limits<float>::max()))
            return refuse(error, QStringLiteral("%1 is too large for Single").arg(ValueText::doubleText(*d)));
        return QVariant(*d);
    }
    case Kind::Currency:
    case Kind::Decimal: {
        const int p = type.kind == Kind::Currency ? 19 : type.precision;
        const int s = type.kind == Kind::Currency ? 4 : type.scale;
        // The declared scale binds only a field with decimals of its own.
        const bool fixed = type.kind == Kind::Currency || type.fixedScale;
        QString why = QStringLiteral("is not a number");
        const std::optional<QString> t = binary ? std::nullopt : decimalText(value, p, s, fixed, &why);
        if (!t)
            return refuse(error, QStringLiteral("'%1' %2").arg(shown(value), why));
        return QVariant(*t);
    }
    case Kind::Text:
    case Kind::LongText: {
        const QString s = binary || value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QTime
                || value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::Double
                || value.typeId() == QMetaType::Float || value.typeId() == QMetaType::Bool
            ? text(value)
            : value.toString();
        if (type.kind == Kind::Text && s.size() > type.size)
            return refuse(
                error, QStringLiteral("the text has %1 characters, more than %2").arg(s.size()).arg(type.size));
        return QVariant(s);
    }
    case Kind::Binary:
    case Kind::LongBinary: {
        const QByteArray b = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
        if (type.kind == Kind::Binary && b.size() > type.size)
            return refuse(error, QStringLiteral("the value has %1 bytes, more than %2").arg(b.size()).arg(type.size));
        return QVariant(b);
    }
    case Kind::DateTime: {
        const std::optional<QVariant> v = binary ? std::nullopt : dateTimeValue(value);
        if (!v)
            return refuse(error, QStringLiteral("'%1' is not a date or time").arg(shown(value)));
        return *v;
    }
    case Kind::Bit: {
        if (value.typeId() == QMetaType::Bool)
            return value;
        if (binary)
            return refuse(error, QStringLiteral("'%1' is not True or False").arg(shown(value)));
        const QString s = value.toString().trimmed().toLower();
        if (s == u"true" || s == u"yes" || s == u"t" || s == u"y")
            return QVariant(true);
        if (s == u"false" || s == u"no" || s == u"f" || s == u"n")
            return QVariant(false);
        if (const std::optional<qlonglong> n = wholeNumber(value))
            return QVariant(*n != 0);
        return refuse(error, QStringLiteral("'%1' is not True or False").arg(value.toString()));
    }
    case Kind::Invalid:
        break;
    }
    return refuse(error, QStringLiteral("the column has no type"));
}

void appendUtf8(QByteArray &out, const QVariant &value)
{
    if (omb::isDbNull(value) || omb::isEmptyValue(value))
        return;
    switch (value.typeId()) {
    case QMetaType::QString:
        appendText(out, *static_cast<const QString *>(value.constData()));
        return;
    case QMetaType::LongLong: {
        char b[24];
        const auto r = std::to_chars(b, b + sizeof b, *static_cast<const qlonglong *>(value.constData()));
        out.append(b, r.ptr - b);
        return;
    }
    case QMetaType::QDate:
        appendDate(out, *static_cast<const QDate *>(value.constData()));
        return;
    case QMetaType::QTime:
        appendTime(out, value.toTime());
        return;
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        appendDate(out, dt.date());
        out += ' ';
        appendTime(out, dt.time());
        return;
    }
    case QMetaType::Double: {
        // As the grid shows it, a whole number below 2^53 in its digits.
        char b[40];
        out.append(b, ValueText::putExportDouble(b, *static_cast<const double *>(value.constData())) - b);
        return;
    }
    case QMetaType::Float: {
        // A Single's own seven digits, as the grid shows it; a whole number
        // below 2^24 (every one a float holds) in its digits.
        const float f = *static_cast<const float *>(value.constData());
        char b[40];
        if (f == std::trunc(f) && std::fabs(f) <= 16777216.0f)
            out.append(b, std::to_chars(b, b + sizeof b, qlonglong(f)).ptr - b);
        else
            out.append(b, ValueText::putSingle(b, f) - b);
        return;
    }
    case QMetaType::Bool:
        out += value.toBool() ? "True" : "False";
        return;
    case QMetaType::QByteArray:
        omb::appendBinaryHex(out, value.toByteArray());
        return;
    default:
        if (value.metaType() == QMetaType::fromType<AdoTimestamp>()) {
            // The fraction with the digits of its column's type, as the grid shows it.
            const auto *t = static_cast<const AdoTimestamp *>(value.constData());
            if (!t->isTimeOfDay()) {
                appendDate(out, t->date);
                out += ' ';
            }
            char time[20];
            out.append(time, t->putIsoTime(time) - time);
            return;
        }
        out += value.toString().toUtf8();
        return;
    }
}

void appendText(QByteArray &out, QStringView text)
{
    const qsizetype start = out.size();
    // Three bytes per UTF-16 unit at most; the bytes past the end are cut again.
    out.resize(start + 3 * text.size());
    char *d = out.data() + start;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c < 0x80) {
            *d++ = char(c);
        } else if (c < 0x800) {
            *d++ = char(0xC0 | (c >> 6));
            *d++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            // Pairs and strays take the general conversion, whatever it makes of them.
            out.truncate(start);
            out += text.toUtf8();
            return;
        } else {
            *d++ = char(0xE0 | (c >> 12));
            *d++ = char(0x80 | ((c >> 6) & 0x3F));
            *d++ = char(0x80 | (c & 0x3F));
        }
    }
    out.truncate(d - out.constData());
}

QString text(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    QByteArray out;
    appendUtf8(out, value);
    return QString::fromUtf8(out);
}

std::optional<double> nonFinite(const QVariant &value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        return std::isfinite(d) ? std::nullopt : std::optional<double>(d);
    }
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    QString s = value.toString().trimmed().toLower();
    const bool negative = s.startsWith(u'-');
    if (negative || s.startsWith(u'+'))
        s.remove(0, 1);
    if (s == u"nan")
        return std::numeric_limits<double>::quiet_NaN();
    if (s == u"inf" || s == u"infinity")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return std::nullopt;
}

std::optional<QByteArray> fixedDigits(double value, int decimals, QString *why)
{
    QByteArray out = ValueText::fixedText(value, decimals);
    if (out.isEmpty()) {
        *why = QStringLiteral("is not a number");
        return std::nullopt;
    }
    if (value != 0) {
        bool digit = false;
        for (const char c : std::as_const(out))
            digit = digit || (c >= '1' && c <= '9');
        if (!digit) {
            *why = QStringLiteral("is not zero, but has no digit within %1 decimal places").arg(decimals);
            return std::nullopt;
        }
    }
    return out;
}

bool fitsDouble(const QString &decimal)
{
    // A whole number up to 2^53 has every digit in a double, however many.
    if (!decimal.contains(u'.')) {
        bool whole = false;
        const qlonglong n = decimal.toLongLong(&whole);
        if (whole && exactInDouble(n))
            return true;
    }
    int n = 0;
    bool leading = true;
    bool digit = false;
    for (const QChar c : decimal) {
        if (c == u'-' || c == u'+' || c == u'.')
            continue;
        // No number's digits ("NaN"): nothing a double keeps as such.
        if (c < u'0' || c > u'9')
            return false;
        digit = true;
        if (leading && c == u'0')
            continue;
        leading = false;
        ++n;
    }
    return digit && n <= 15;
}

} // namespace IsamValue
