// The types a saved recordset declares for its columns, and the one reading of
// a value under each: the writer widens a column's declaration until it holds
// every value written under it (or declares the column a string column), the
// reader takes only the values their column's declaration holds.
#include "AdoPersisted.h"
#include <ombRuntime/AdoTimestamp.h>
#include <ombRuntime/AdoTypes.h>

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <QUuid>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// ADO keeps no number of more digits than this (DB_NUMERIC's sixteen bytes).
constexpr int kMaxNumberDigits = 38;

// A value as its type reads it, with what the declaration's measures count.
struct Reading
{
    QVariant value;
    qint64 length = -1; // characters of a string, bytes of binary data; -1: no length is declared for it
    int intDigits = 0; // digits before the point, leading zeros not counted
    int decimals = 0; // digits after the point (of a number, or of a second's fraction)
};

bool isNumeric(int type)
{
    return type == adNumeric || type == adDecimal || type == adVarNumeric;
}

bool isMoment(int type)
{
    return type == adDate || type == adDBTimeStamp || type == adFileTime || type == adDBFileTime || type == adDBTime;
}

// Whether the declared maxLength counts the value's characters or bytes: it
// is the binary size of every other type (a variant's too).
bool hasLength(const AdoPersisted::Declaration &d, int type)
{
    if (d.dtType == "bin.hex")
        return true;
    return d.dtType == "string" && type != adVariant;
}

// The digits of "[+-]d*[.d*]" (at least one digit): before the point without
// leading zeros, and after it. False for any other text.
bool decimalForm(const QString &text, int *intDigits, int *decimals)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    int before = 0, significant = 0, after = 0;
    for (; i < n && text[i].isDigit() && text[i].unicode() < 128; ++i) {
        if (significant || text[i] != u'0')
            ++significant;
        ++before;
    }
    if (i < n && text[i] == u'.') {
        for (++i; i < n && text[i].unicode() >= u'0' && text[i].unicode() <= u'9'; ++i)
            ++after;
    }
    if (i != n || before + after == 0)
        return false;
    *intDigits = significant;
    *decimals = after;
    return true;
}

bool asciiDigits(const QString &text, qsizetype from, qsizetype count)
{
    for (qsizetype i = from; i < from + count; ++i)
        if (i >= text.size() || text[i].unicode() < u'0' || text[i].unicode() > u'9')
            return false;
    return true;
}

// An integer of XML's form ("[+-]digits") within [min, max].
std::optional<QVariant> integerValue(int type, const QString &text, QString *why)
{
    struct Range
    {
        long long min;
        unsigned long long max;
    };
    Range r {};
    switch (type) {
    case adTinyInt:
        r = { -128, 127 };
        break;
    case adUnsignedTinyInt:
        r = { 0, 255 };
        break;
    case adSmallInt:
        r = { -32768, 32767 };
        break;
    case adUnsignedSmallInt:
        r = { 0, 65535 };
        break;
    case adInteger:
        r = { std::numeric_limits<int>::min(), std::numeric_limits<int>::max() };
        break;
    case adUnsignedInt:
        r = { 0, std::numeric_limits<unsigned int>::max() };
        break;
    case adBigInt:
        r = { std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max() };
        break;
    default:
        r = { 0, std::numeric_limits<unsigned long long>::max() };
        break;
    }
    const qsizetype sign = !text.isEmpty() && (text[0] == u'+' || text[0] == u'-') ? 1 : 0;
    if (text.size() == sign || !asciiDigits(text, sign, text.size() - sign)) {
        *why = QStringLiteral("it is no integer");
        return std::nullopt;
    }
    const QByteArray digits = text.mid(sign).toLatin1();
    const char *end = digits.constData() + digits.size();
    unsigned long long magnitude = 0;
    const auto got = std::from_chars(digits.constData(), end, magnitude);
    const bool negative = sign && text[0] == u'-' && magnitude != 0;
    const unsigned long long minMagnitude = r.min < 0 ? 0ULL - static_cast<unsigned long long>(r.min) : 0;
    if (got.ec != std::errc() || got.ptr != end || (negative ? magnitude > minMagnitude : magnitude > r.max)) {
        *why = QStringLiteral("it is out of the type's range %1 to %2").arg(r.min).arg(r.max);
        return std::nullopt;
    }
    if (type == adUnsignedBigInt)
        return QVariant(qulonglong(magnitude));
    const long long n = negative ? static_cast<long long>(0ULL - magnitude) : static_cast<long long>(magnitude);
    if (type == adUnsignedInt || type == adBigInt)
        return QVariant(qlonglong(n));
    return QVariant(int(n));
}

// A double of XML's float form, its infinities and NaN; of a float's range for r4.
std::optional<QVariant> realValue(int type, const QString &text, QString *why)
{
    double d = 0;
    if (text == u"INF")
        d = std::numeric_limits<double>::infinity();
    else if (text == u"-INF")
        d = -std::numeric_limits<double>::infinity();
    else if (text == u"NaN")
        d = std::numeric_limits<double>::quiet_NaN();
    else {
        static const QRegularExpression form(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$)"));
        const QByteArray b = text.toLatin1();
        const char *begin = b.constData() + (b.startsWith('+') ? 1 : 0);
        const auto r = std::from_chars(begin, b.constData() + b.size(), d);
        if (!form.match(text).hasMatch() || r.ec != std::errc() || r.ptr != b.constData() + b.size()) {
            *why = QStringLiteral("it is no number of the type's range");
            return std::nullopt;
        }
        if (type == adSingle && std::abs(d) > double(std::numeric_limits<float>::max())) {
            *why = QStringLiteral("it is out of a single's range");
            return std::nullopt;
        }
    }
    return type == adSingle ? QVariant(float(d)) : QVariant(d);
}

// A time of day, or a date and time, with the digits of the fraction the
// text gives: an AdoTimestamp where it has any, as the grid shows them.
std::optional<QVariant> momentValue(const QString &text, bool timeOfDay, int *fractionDigits)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^(?:(\d{4})-(\d\d)-(\d\d)T)?(\d\d):(\d\d):(\d\d)(?:\.(\d{1,9}))?$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch() || timeOfDay != m.captured(1).isEmpty())
        return std::nullopt;
    AdoTimestamp t;
    if (!timeOfDay) {
        t.date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!t.date.isValid())
            return std::nullopt;
    }
    t.hour = static_cast<unsigned char>(m.captured(4).toInt());
    t.minute = static_cast<unsigned char>(m.captured(5).toInt());
    t.second = static_cast<unsigned char>(m.captured(6).toInt());
    if (!QTime::isValid(t.hour, t.minute, t.second, 0))
        return std::nullopt;
    const QString fraction = m.captured(7);
    *fractionDigits = int(fraction.size());
    if (fraction.isEmpty())
        return t.value();
    t.nanoseconds = fraction.leftJustified(9, u'0').toUInt();
    t.digits = static_cast<signed char>(fraction.size());
    return QVariant::fromValue(t);
}

// "yyyy-mm-dd", a day of the calendar.
std::optional<QDate> dateValue(const QString &text)
{
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-' || !asciiDigits(text, 0, 4) || !asciiDigits(text, 5, 2)
        || !asciiDigits(text, 8, 2))
        return std::nullopt;
    const QDate d(text.left(4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt());
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

qint64 characters(const QString &text)
{
    qint64 n = 0;
    for (const QChar c : text)
        n += c.isLowSurrogate() ? 0 : 1;
    return n;
}

// The one reading of a text under a declared type: its value and what its
// declaration's measures count, or nothing with the reason in *why.
std::optional<Reading> readingOf(const AdoPersisted::Declaration &d, int type, const QString &text, QString *why)
{
    Reading out;
    const auto notA = [&](const QString &reason = {}) {
        *why = QStringLiteral("it is no %1").arg(QString::fromLatin1(d.dtType))
            + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
        return std::nullopt;
    };
    switch (type) {
    case adTinyInt:
    case adUnsignedTinyInt:
    case adSmallInt:
    case adUnsignedSmallInt:
    case adInteger:
    case adUnsignedInt:
    case adBigInt:
    case adUnsignedBigInt: {
        std::optional<QVariant> v = integerValue(type, text, why);
        if (!v)
            return std::nullopt;
        out.value = *v;
        return out;
    }
    case adSingle:
    case adDouble: {
        std::optional<QVariant> v = realValue(type, text, why);
        if (!v)
            return std::nullopt;
        out.value = *v;
        return out;
    }
    case adCurrency: {
        // A currency keeps four decimals: a 64-bit integer of ten-thousandths.
        if (!decimalForm(text, &out.intDigits, &out.decimals) || out.decimals > 4)
            return notA(QStringLiteral("a currency has at most four decimals"));
        const qsizetype point = text.indexOf(u'.');
        QString units = point < 0 ? text : text.left(point) + text.mid(point + 1);
        units += QString(4 - out.decimals, u'0');
        if (units.startsWith(u'+'))
            units.remove(0, 1);
        const QByteArray digits = units.toLatin1();
        long long tenThousandths = 0;
        const auto got = std::from_chars(digits.constData(), digits.constData() + digits.size(), tenThousandths);
        if (got.ec != std::errc() || got.ptr != digits.constData() + digits.size())
            return notA(QStringLiteral("it is out of a currency's range"));
        // The double nearest the text, as a field of the type holds it.
        double value = 0;
        const QByteArray b = text.toLatin1();
        std::from_chars(b.constData() + (b.startsWith('+') ? 1 : 0), b.constData() + b.size(), value);
        out.value = value;
        return out;
    }
    case adNumeric:
    case adDecimal:
    case adVarNumeric:
        if (!decimalForm(text, &out.intDigits, &out.decimals))
            return notA();
        out.value = text;
        return out;
    case adBoolean:
        if (text == u"True" || text == u"true" || text == u"1")
            out.value = true;
        else if (text == u"False" || text == u"false" || text == u"0")
            out.value = false;
        else
            return notA();
        return out;
    case adDBDate: {
        const std::optional<QDate> date = dateValue(text);
        if (!date)
            return notA();
        out.value = *date;
        return out;
    }
    case adDBTime: {
        std::optional<QVariant> v = momentValue(text, true, &out.decimals);
        if (!v)
            return notA();
        out.value = *v;
        return out;
    }
    case adDate:
    case adDBTimeStamp:
    case adFileTime:
    case adDBFileTime: {
        if (std::optional<QVariant> v = momentValue(text, false, &out.decimals)) {
            out.value = *v;
            return out;
        }
        // A date alone, as a timestamp column may hold it.
        const std::optional<QDate> date = dateValue(text);
        if (!date)
            return notA();
        out.value = QDateTime(*date, QTime(0, 0));
        return out;
    }
    case adBinary:
    case adVarBinary:
    case adLongVarBinary: {
        const QByteArray hex = text.toLatin1();
        const bool form = hex.size() % 2 == 0 && std::all_of(hex.begin(), hex.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        });
        if (!form || text.size() != hex.size())
            return notA(QStringLiteral("two hexadecimal digits a byte"));
        out.value = QByteArray::fromHex(hex);
        out.length = hex.size() / 2;
        return out;
    }
    case adGUID: {
        static const QRegularExpression form(QStringLiteral(
            R"(^(\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\}|[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12})$)"));
        if (!form.match(text).hasMatch())
            return notA();
        out.value = text;
        return out;
    }
    default:
        out.value = text;
        if (hasLength(d, type))
            out.length = characters(text);
        return out;
    }
}

} // namespace

AdoPersisted::Declaration persistedDeclaration(int adoType, long definedSize, long attributes, int precision, int scale)
{
    struct XmlType
    {
        int type;
        const char *dtType;
        const char *dbType;
    };
    static const XmlType types[] = { { adTinyInt, "i1", "" }, { adUnsignedTinyInt, "ui1", "" },
        { adSmallInt, "i2", "" }, { adUnsignedSmallInt, "ui2", "" }, { adInteger, "int", "" },
        { adUnsignedInt, "ui4", "" }, { adBigInt, "i8", "" }, { adUnsignedBigInt, "ui8", "" }, { adSingle, "r4", "" },
        { adDouble, "float", "" }, { adCurrency, "i8", "currency" }, { adDecimal, "number", "decimal" },
        { adNumeric, "number", "numeric" }, { adVarNumeric, "number", "varnumeric" }, { adBoolean, "boolean", "" },
        { adDate, "dateTime", "variantdate" }, { adDBDate, "date", "" }, { adDBTime, "time", "" },
        { adDBTimeStamp, "dateTime", "timestamp" }, { adFileTime, "dateTime", "filetime" },
        { adDBFileTime, "dateTime", "filetime" }, { adGUID, "uuid", "" }, { adBinary, "bin.hex", "" },
        { adVarBinary, "bin.hex", "" }, { adLongVarBinary, "bin.hex", "" }, { adChar, "string", "str" },
        { adVarChar, "string", "str" }, { adLongVarChar, "string", "str" }, { adVariant, "string", "variant" } };
    AdoPersisted::Declaration d;
    for (const XmlType &t : types)
        if (t.type == adoType) {
            d.dtType = t.dtType;
            d.dbType = t.dbType;
        }
    d.maxLength = definedSize;
    if (isNumeric(adoType) || adoType == adDBTimeStamp)
        d.scale = scale == 255 ? 0 : scale;
    if (precision != 255 && precision > 0 && AdoTypes::fixedSize(adoType))
        d.precision = precision;
    d.fixed = AdoTypes::isFixedLength(adoType);
    d.isLong = AdoTypes::isLong(adoType) || (attributes & adFldLong);
    return d;
}

int persistedFieldType(const AdoPersisted::Declaration &d)
{
    static const std::pair<const char *, int> plain[] = { { "i1", adTinyInt }, { "ui1", adUnsignedTinyInt },
        { "i2", adSmallInt }, { "ui2", adUnsignedSmallInt }, { "int", adInteger }, { "i4", adInteger },
        { "ui4", adUnsignedInt }, { "ui8", adUnsignedBigInt }, { "r4", adSingle }, { "float", adDouble },
        { "r8", adDouble }, { "boolean", adBoolean }, { "date", adDBDate }, { "time", adDBTime }, { "uuid", adGUID } };
    for (const auto &p : plain)
        if (d.dtType == p.first)
            return p.second;
    if (d.dtType == "i8")
        return d.dbType == "currency" ? adCurrency : adBigInt;
    if (d.dtType == "number")
        return d.dbType == "decimal" ? adDecimal : d.dbType == "varnumeric" ? adVarNumeric : adNumeric;
    if (d.dtType == "dateTime")
        return d.dbType == "variantdate" ? adDate : d.dbType == "filetime" ? adFileTime : adDBTimeStamp;
    if (d.dtType == "bin.hex")
        return d.isLong ? adLongVarBinary : d.fixed ? adBinary : adVarBinary;
    if (d.dtType != "string")
        return 0;
    if (d.dbType == "variant")
        return adVariant;
    if (d.dbType == "str")
        return d.isLong ? adLongVarChar : d.fixed ? adChar : adVarChar;
    return d.isLong ? adLongVarWChar : d.fixed ? adWChar : adVarWChar;
}

bool persistedHold(AdoPersisted::Declaration &d, int fieldType, const QString &text)
{
    QString why;
    const std::optional<Reading> r = readingOf(d, fieldType, text, &why);
    if (!r)
        return false;
    if (r->length >= 0 && (d.maxLength <= 0 || r->length > d.maxLength) && r->length > 0) {
        // Longer than the column's declared length: the column has no fixed length either.
        d.maxLength = r->length;
        d.fixed = false;
    }
    if (isNumeric(fieldType)) {
        const int scale = std::max(d.scale, r->decimals);
        if (d.precision >= 0) {
            const int before = std::max(d.precision - std::max(d.scale, 0), r->intDigits);
            if (before + scale > kMaxNumberDigits)
                return false;
            d.precision = before + scale;
        } else if (r->intDigits + scale > kMaxNumberDigits) {
            return false;
        }
        d.scale = scale;
    } else if (isMoment(fieldType) && r->decimals > 0) {
        // "hh:mm:ss" (with the date, "yyyy-mm-dd hh:mm:ss"), the point and the fraction's digits.
        if (d.scale >= 0)
            d.scale = std::max(d.scale, r->decimals);
        if (d.precision >= 0)
            d.precision = std::max(d.precision, (fieldType == adDBTime ? 9 : 20) + r->decimals);
    }
    return true;
}

QVariant persistedValue(const AdoPersisted::Declaration &d, int fieldType, const QString &text, QString *why)
{
    std::optional<Reading> r = readingOf(d, fieldType, text, why);
    if (!r)
        return {};
    // The sizes a column declares (maxLength, precision, scale, a time's
    // fraction digits) are not held against its values: files saved before
    // the declarations followed the values kept longer texts and more digits
    // than they declare, and a user's saved data must still open whole. The
    // type itself is held above.
    return r->value;
}
