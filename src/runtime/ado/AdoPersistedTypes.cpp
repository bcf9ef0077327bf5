// The types a saved recordset declares for its columns, and the one reading of
// a value under each: the writer widens a column's declaration until it holds
// every value written under it (or declares the column a string column), the
// reader takes only the values their column's declaration holds.
#include "AdoPersisted.h"
#include <ombRuntime/AdoTimestamp.h>
#include <ombRuntime/AdoTypes.h>

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QUuid>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// ADO keeps no number of more digits than this (DB_NUMERIC's sixteen bytes).
constexpr int kMaxNumberDigits = 38;

// A value as its type reads it, with what the declaration's measures count.
struct Reading
{
    QVariant value;
    qint64 length = -1; // characters of a string, bytes of binary data; -1: not measured, or none is declared for it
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

bool asciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool asciiDigits(const QString &text, qsizetype from, qsizetype count)
{
    if (from + count > text.size())
        return false;
    for (qsizetype i = from; i < from + count; ++i)
        if (!asciiDigit(text[i]))
            return false;
    return true;
}

// The number the ASCII digits at [from, from + count) spell; asciiDigits first.
int digitsValue(const QString &text, qsizetype from, qsizetype count)
{
    int n = 0;
    for (qsizetype i = from; i < from + count; ++i)
        n = n * 10 + (text[i].unicode() - u'0');
    return n;
}

// An integer of XML's form ("[+-]digits") within [min, max].
bool integerValue(int type, const QString &text, QVariant *out, QString *why)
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
    const qsizetype n = text.size();
    const qsizetype sign = n > 0 && (text[0] == u'+' || text[0] == u'-') ? 1 : 0;
    // Every character a digit, whatever the magnitude, before the range is judged.
    unsigned long long magnitude = 0;
    bool overflow = false;
    for (qsizetype i = sign; i < n; ++i) {
        if (!asciiDigit(text[i])) {
            *why = QStringLiteral("it is no integer");
            return false;
        }
        const unsigned digit = unsigned(text[i].unicode() - u'0');
        if (magnitude > (std::numeric_limits<unsigned long long>::max() - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    if (n == sign) {
        *why = QStringLiteral("it is no integer");
        return false;
    }
    const bool negative = sign && text[0] == u'-' && magnitude != 0;
    const unsigned long long minMagnitude = r.min < 0 ? 0ULL - static_cast<unsigned long long>(r.min) : 0;
    if (overflow || (negative ? magnitude > minMagnitude : magnitude > r.max)) {
        *why = QStringLiteral("it is out of the type's range %1 to %2").arg(r.min).arg(r.max);
        return false;
    }
    if (type == adUnsignedBigInt) {
        *out = QVariant(qulonglong(magnitude));
        return true;
    }
    const long long v = negative ? static_cast<long long>(0ULL - magnitude) : static_cast<long long>(magnitude);
    if (type == adUnsignedInt || type == adBigInt)
        *out = QVariant(qlonglong(v));
    else
        *out = QVariant(int(v));
    return true;
}

// Whether the text has XML's float form "[+-](d+[.d*]|.d+)[(e|E)[+-]d+]".
bool floatForm(const QString &text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    for (; i < n && asciiDigit(text[i]); ++i)
        ++digits;
    if (i < n && text[i] == u'.')
        for (++i; i < n && asciiDigit(text[i]); ++i)
            ++digits;
    if (digits == 0)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        const qsizetype from = i;
        for (; i < n && asciiDigit(text[i]); ++i) { }
        if (i == from)
            return false;
    }
    return i == n;
}

// A double of XML's float form, its infinities and NaN; of a float's range for r4.
bool realValue(int type, const QString &text, QVariant *out, QString *why)
{
    double d = 0;
    if (text == u"INF")
        d = std::numeric_limits<double>::infinity();
    else if (text == u"-INF")
        d = -std::numeric_limits<double>::infinity();
    else if (text == u"NaN")
        d = std::numeric_limits<double>::quiet_NaN();
    else {
        bool read = floatForm(text);
        if (read) {
            // The form is ASCII: its characters are its bytes.
            const qsizetype from = text.startsWith(u'+') ? 1 : 0;
            const qsizetype n = text.size() - from;
            char small[64];
            QByteArray large;
            char *b = small;
            if (n > qsizetype(sizeof small)) {
                large.resize(n);
                b = large.data();
            }
            for (qsizetype i = 0; i < n; ++i)
                b[i] = char(text[from + i].unicode());
            const auto r = std::from_chars(b, b + n, d);
            read = r.ec == std::errc() && r.ptr == b + n;
        }
        if (!read) {
            *why = QStringLiteral("it is no number of the type's range");
            return false;
        }
        if (type == adSingle && std::abs(d) > double(std::numeric_limits<float>::max())) {
            *why = QStringLiteral("it is out of a single's range");
            return false;
        }
    }
    *out = type == adSingle ? QVariant(float(d)) : QVariant(d);
    return true;
}

// "yyyy-mm-dd" at from, a day of the calendar.
bool dateAt(const QString &text, qsizetype from, QDate *out)
{
    if (!asciiDigits(text, from, 4) || text[from + 4] != u'-' || !asciiDigits(text, from + 5, 2)
        || text[from + 7] != u'-' || !asciiDigits(text, from + 8, 2))
        return false;
    *out = QDate(digitsValue(text, from, 4), digitsValue(text, from + 5, 2), digitsValue(text, from + 8, 2));
    return out->isValid();
}

// A time of day "hh:mm:ss[.f]" (one to twelve digits of the fraction), or
// with timeOfDay false a date and time "yyyy-mm-ddThh:mm:ss[.f]", with the
// digits of the fraction the text gives: an AdoTimestamp where it has any, as
// the grid shows them, and where no QDateTime (QTime) holds it (the host's
// 24:00:00, which XML Schema's time allows too).
bool momentValue(const QString &text, bool timeOfDay, QVariant *out, int *fractionDigits)
{
    const qsizetype n = text.size();
    if (!timeOfDay && (n < 11 || text[10] != u'T'))
        return false;
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    const QByteArray latin = text.toLatin1();
    std::optional<AdoTimestamp> t = AdoTimestamp::fromText(latin.constData(), latin.size(), timeOfDay);
    // The file's own forms only: a colon between the fields, a point before the fraction.
    const qsizetype i = timeOfDay ? 0 : 11;
    if (!t || n < i + 8 || text[i + 2] != u':' || text[i + 5] != u':' || (n > i + 8 && text[i + 8] != u'.'))
        return false;
    *fractionDigits = t->digits;
    *out = t->digits == 0 ? t->value() : QVariant::fromValue(*t);
    return true;
}

// "yyyy-mm-dd", a day of the calendar.
bool dateValue(const QString &text, QDate *out)
{
    return text.size() == 10 && dateAt(text, 0, out);
}

// A GUID's "8-4-4-4-12" hexadecimal digits, bare or in braces.
bool guidForm(const QString &text)
{
    const qsizetype braces = text.size() == 38 ? 1 : 0;
    if (text.size() != 36 + 2 * braces)
        return false;
    if (braces && (text.front() != u'{' || text.back() != u'}'))
        return false;
    qsizetype i = braces;
    for (const int group : { 8, 4, 4, 4, 12 }) {
        if (i > braces && text[i++] != u'-')
            return false;
        if (!hexDigits(text, i, group))
            return false;
        i += group;
    }
    return true;
}

// A currency of the text "[+-]d*[.d*]" (at least one digit, at most four
// decimals): a 64-bit integer of ten-thousandths, held as the double nearest
// the text where that double shows it exactly, else as its exact text. Read in one pass over the text; false, with
// out.decimals past four or out.intDigits -1 where the text has no such form, for any other text.
bool currencyValue(const QString &text, Reading &out)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    const bool negative = n > 0 && text[0] == u'-';
    if (n > 0 && (text[0] == u'+' || negative))
        ++i;
    // The ten-thousandths' magnitude, up to the largest a negative one has.
    constexpr unsigned long long limit = 1ULL << 63;
    unsigned long long magnitude = 0;
    bool overflow = false;
    const auto add = [&](char16_t c) {
        const unsigned digit = unsigned(c - u'0');
        if (magnitude > (limit - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
    };
    int before = 0, significant = 0, after = 0;
    for (; i < n && asciiDigit(text[i]); ++i, ++before) {
        if (significant || text[i] != u'0')
            ++significant;
        add(text[i].unicode());
    }
    if (i < n && text[i] == u'.')
        for (++i; i < n && asciiDigit(text[i]); ++i, ++after)
            if (after < 4)
                add(text[i].unicode());
    out.intDigits = significant;
    out.decimals = after;
    if (i != n || before + after == 0) {
        out.intDigits = -1;
        return false;
    }
    if (after > 4)
        return false;
    for (int k = after; k < 4; ++k)
        add(u'0');
    if (overflow || (!negative && magnitude == limit))
        return false;
    // A value of at most fifteen significant digits is a double that shows as
    // it (the magnitude is a double exactly, and so is 10,000: their quotient,
    // rounded once, is the double nearest the text), and "-0" keeps its sign,
    // as a saved -0 is written back. A currency of more digits is no double:
    // the largest, 922337203685477.5807, would read as ...477.625, above the
    // currency's range, and be saved back as a string. It is held as its exact
    // text, as a decimal is, and written back as read.
    constexpr unsigned long long exactAsDouble = 1000000000000000ULL;
    if (magnitude < exactAsDouble) {
        const double value = double(magnitude) / 10000.0;
        out.value = negative ? -value : value;
        return true;
    }
    QString exact = QString::number(magnitude / 10000);
    if (const unsigned long long fraction = magnitude % 10000) {
        QString digits = QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
        while (digits.endsWith(u'0'))
            digits.chop(1);
        exact += u'.' + digits;
    }
    out.value = negative ? u'-' + exact : exact;
    return true;
}

qint64 characters(const QString &text)
{
    qint64 n = 0;
    for (const QChar c : text)
        n += c.isLowSurrogate() ? 0 : 1;
    return n;
}

// The one reading of a text under a declared type: its value and, where
// measured, what its declaration's measures count; or false with the reason
// in *why. Only the writer measures: the reader holds no size against a value.
bool readingOf(
    const AdoPersisted::Declaration &d, int type, const QString &text, QString *why, Reading &out, bool measured)
{
    const auto notA = [&](const QString &reason = {}) {
        *why = QStringLiteral("it is no %1").arg(QString::fromLatin1(d.dtType))
            + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
        return false;
    };
    switch (type) {
    case adTinyInt:
    case adUnsignedTinyInt:
    case adSmallInt:
    case adUnsignedSmallInt:
    case adInteger:
    case adUnsignedInt:
    case adBigInt:
    case adUnsignedBigInt:
        return integerValue(type, text, &out.value, why);
    case adSingle:
    case adDouble:
        return realValue(type, text, &out.value, why);
    case adCurrency:
        return currencyValue(text, out)
            || notA(out.decimals > 4 || out.intDigits < 0 ? QStringLiteral("a currency has at most four decimals")
                                                          : QStringLiteral("it is out of a currency's range"));
    case adNumeric:
    case adDecimal:
    case adVarNumeric:
        if (!decimalForm(text, &out.intDigits, &out.decimals))
            return notA();
        out.value = text;
        return true;
    case adBoolean:
        if (text == u"True" || text == u"true" || text == u"1")
            out.value = true;
        else if (text == u"False" || text == u"false" || text == u"0")
            out.value = false;
        else
            return notA();
        return true;
    case adDBDate: {
        QDate date;
        if (!dateValue(text, &date))
            return notA();
        out.value = date;
        return true;
    }
    case adDBTime:
        return momentValue(text, true, &out.value, &out.decimals) || notA();
    case adDate:
    case adDBTimeStamp:
    case adFileTime:
    case adDBFileTime: {
        if (momentValue(text, false, &out.value, &out.decimals))
            return true;
        // A date alone, as a timestamp column may hold it.
        QDate date;
        if (!dateValue(text, &date))
            return notA();
        out.value = QDateTime(date, QTime(0, 0));
        return true;
    }
    case adBinary:
    case adVarBinary:
    case adLongVarBinary: {
        if (text.size() % 2 != 0 || !hexDigits(text, 0, text.size()))
            return notA(QStringLiteral("two hexadecimal digits a byte"));
        out.value = QByteArray::fromHex(text.toLatin1());
        out.length = text.size() / 2;
        return true;
    }
    case adGUID:
        if (!guidForm(text))
            return notA();
        out.value = text;
        return true;
    default:
        out.value = text;
        if (measured && hasLength(d, type))
            out.length = characters(text);
        return true;
    }
}

} // namespace

bool hexDigits(const QString &text, qsizetype from, qsizetype count)
{
    if (from + count > text.size())
        return false;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    }
    return true;
}

qint64 persistedMeasureMax(PersistedMeasure m)
{
    return m == PersistedMeasure::MaxLength ? kPersistedMaxLength : kPersistedMaxDigits;
}

const char *persistedMeasureName(PersistedMeasure m)
{
    switch (m) {
    case PersistedMeasure::MaxLength:
        return "dt:maxLength";
    case PersistedMeasure::Precision:
        return "rs:precision";
    case PersistedMeasure::Scale:
        return "rs:scale";
    }
    return "";
}

std::optional<qint64> persistedMeasure(PersistedMeasure m, std::string_view text, QString *why)
{
    const qint64 max = persistedMeasureMax(m);
    const size_t sign = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    qint64 value = 0;
    bool integer = text.size() > sign;
    for (size_t i = sign; integer && i < text.size(); ++i) {
        integer = text[i] >= '0' && text[i] <= '9';
        // Once past the maximum no digit is added: the value stays past it and cannot overflow.
        if (integer && value <= max)
            value = value * 10 + (text[i] - '0');
    }
    if (!integer || value > max || (text[0] == '-' && value != 0)) {
        *why = QStringLiteral("it is no integer from 0 to %1").arg(max);
        return std::nullopt;
    }
    return value;
}

std::optional<PersistedMeasure> persistedMeasurePastType(
    const AdoPersisted::Declaration &d, int fieldType, QString *why)
{
    if (!isNumeric(fieldType))
        return std::nullopt;
    for (const PersistedMeasure m : { PersistedMeasure::Precision, PersistedMeasure::Scale }) {
        const int digits = m == PersistedMeasure::Precision ? d.precision : d.scale;
        if (digits > kMaxNumberDigits) {
            *why = QStringLiteral("a number column holds at most %1 digits").arg(kMaxNumberDigits);
            return m;
        }
    }
    return std::nullopt;
}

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
    // A field's measures come from a driver's description, the program or a
    // file; each is declared within its range (AdoPersisted.h), or not at all.
    // A size past a declaration's is a long column's, declared at its maximum.
    d.maxLength = std::clamp<qint64>(definedSize, 0, kPersistedMaxLength);
    const auto inRange = [](int n) { return n >= 0 && n <= kPersistedMaxDigits; };
    if (isNumeric(adoType) || adoType == adDBTimeStamp)
        d.scale = scale == 255 ? 0 : inRange(scale) ? scale : -1;
    if (precision != 255 && precision > 0 && inRange(precision) && AdoTypes::fixedSize(adoType))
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
    Reading r;
    if (!readingOf(d, fieldType, text, &why, r, true))
        return false;
    if (r.length >= 0 && (d.maxLength <= 0 || r.length > d.maxLength) && r.length > 0) {
        // Longer than the column's declared length: the column has no fixed length either.
        // A length past what a declaration holds is a long column's.
        d.maxLength = std::min(r.length, kPersistedMaxLength);
        d.fixed = false;
    }
    // Every measure is within its range here (persistedDeclaration), and a
    // value's digits are bounded by its text: the sums below cannot overflow.
    if (isNumeric(fieldType)) {
        const int scale = std::max(d.scale, r.decimals);
        if (d.precision >= 0) {
            const int before = std::max(d.precision - std::max(d.scale, 0), r.intDigits);
            if (before + scale > kMaxNumberDigits)
                return false;
            d.precision = before + scale;
        } else if (r.intDigits + scale > kMaxNumberDigits) {
            return false;
        }
        d.scale = scale;
    } else if (isMoment(fieldType) && r.decimals > 0) {
        // "hh:mm:ss" (with the date, "yyyy-mm-dd hh:mm:ss"), the point and the fraction's digits.
        if (d.scale >= 0)
            d.scale = std::max(d.scale, r.decimals);
        if (d.precision >= 0)
            d.precision = std::max(d.precision, (fieldType == adDBTime ? 9 : 20) + r.decimals);
    }
    return true;
}

QVariant persistedValue(const AdoPersisted::Declaration &d, int fieldType, const QString &text, QString *why)
{
    Reading r;
    if (!readingOf(d, fieldType, text, why, r, false))
        return {};
    // A number of more digits than a number column has would be saved back
    // in a string column: refused, as a declaration of more digits is.
    if (isNumeric(fieldType) && r.intDigits + r.decimals > kMaxNumberDigits) {
        *why = QStringLiteral("it has %1 digits, and a number column holds at most %2 digits")
                   .arg(r.intDigits + r.decimals)
                   .arg(kMaxNumberDigits);
        return {};
    }
    // The sizes a column declares (maxLength, precision, scale, a time's
    // fraction digits) are not held against its values: files saved before
    // the declarations followed the values kept longer texts and more digits
    // than they declare, and a user's saved data must still open whole. The
    // type itself is held above.
    return std::move(r.value);
}

QVariant currencyFromText(const QString &text)
{
    Reading r;
    return currencyValue(text, r) ? r.value : QVariant();
}
