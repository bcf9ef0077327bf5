#include "ResultCellText.h"
#include <ombRuntime/ResultTextFormat.h>

#include <ombRuntime/AdoFieldBytes.h>
#include <ombRuntime/AdoTimestamp.h>
#include <ombRuntime/BinaryHex.h>
#include <ombRuntime/ResultRow.h>
#include <ombRuntime/ValueText.h>

#include <QByteArray>
#include <QString>
#include <QStringEncoder>
#include <QStringView>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>

// The result grid's cell texts as UTF-8, written straight from the provider's
// bound bytes where they cover the value.

namespace {

bool leapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// A day of the calendar in the years the direct writing covers (1000-9999):
// its text is then the fields themselves, as QDate would give them back.
bool plainDate(int y, int m, int d)
{
    static constexpr unsigned char monthDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return y >= 1000 && y <= 9999 && m >= 1 && m <= 12 && d >= 1
        && (d <= monthDays[m - 1] || (m == 2 && d == 29 && leapYear(y)));
}

char *putIsoDateTime(char *p, int y, int m, int d, int h, int mi, int s, int ms)
{
    const bool hasTime = h != 0 || mi != 0 || s != 0 || ms != 0;
    const bool hasDate = !(y == 1899 && m == 12 && d == 30) || !hasTime;
    if (hasDate)
        p = ResultTextFormat::putIsoDate(p, y, m, d);
    if (hasTime) {
        if (hasDate)
            *p++ = 'T';
        p = ResultTextFormat::putIsoTime(p, h, mi, s, ms);
    }
    return p;
}

// Whether n bytes hold no byte above 0x7F, eight at a time.
bool isAscii(const char *p, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ull)
            return false;
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

// Well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF):
// such bytes decode and encode back to themselves, so they are the text as
// it stands. Anything else goes the general way, whose decoder replaces what
// it cannot read.
bool isUtf8(const char *s, std::size_t n)
{
    const auto *p = reinterpret_cast<const unsigned char *>(s);
    const unsigned char *const end = p + n;
    while (p < end) {
        if (end - p >= 8 && isAscii(reinterpret_cast<const char *>(p), 8)) {
            p += 8;
            continue;
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        const auto cont = [](unsigned char b) { return (b & 0xC0) == 0x80; };
        if (c >= 0xC2 && c <= 0xDF) {
            if (end - p < 2 || !cont(p[1]))
                return false;
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (end - p < 3 || !cont(p[1]) || !cont(p[2]) || (c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F))
                return false;
            p += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            if (end - p < 4 || !cont(p[1]) || !cont(p[2]) || !cont(p[3]) || (c == 0xF0 && p[1] < 0x90)
                || (c == 0xF4 && p[1] > 0x8F))
                return false;
            p += 4;
        } else {
            return false;
        }
    }
    return true;
}

inline bool blankAscii(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A date of the plain years in the user's format: ISO 8601, or the locale's
// format compiled for direct writing; false where the locale's own conversion
// has to write it (nothing written).
bool appendDate(Utf8Row &out, int y, int m, int d)
{
    const ResultTextFormat &f = ResultTextFormat::current();
    if (f.iso) {
        char *p = out.room(16);
        out.wrote(ResultTextFormat::putIsoDate(p, y, m, d));
        return true;
    }
    if (f.datePattern.empty())
        return false;
    char *p = out.room(f.datePattern.size() + 16);
    for (const char c : f.datePattern) {
        switch (c) {
        case ResultTextFormat::kDay:
        case ResultTextFormat::kDay2:
            p = ResultTextFormat::putNumber(p, d, c == ResultTextFormat::kDay2 ? 2 : 1);
            break;
        case ResultTextFormat::kMonth:
        case ResultTextFormat::kMonth2:
            p = ResultTextFormat::putNumber(p, m, c == ResultTextFormat::kMonth2 ? 2 : 1);
            break;
        case ResultTextFormat::kYear:
            p = ResultTextFormat::putNumber(p, y, 4);
            break;
        default:
            *p++ = c;
            break;
        }
    }
    out.wrote(p);
    return true;
}

// A date, time or timestamp the driver wrote as text ("YYYY-MM-DD", "HH:MM:SS"
// and a timestamp of both, with digits of a second), in the shapes the cursor
// reads directly: written as the value it reads them as would be, read once;
// false for any other text, which the general way reads. A fraction of more
// than three digits is the exact form's, its digits as the text has them
// (AdoTimestamp::fromText keeps them all); one of up to three is the value's
// milliseconds.
bool dateTextUtf8(const char *p, std::ptrdiff_t n, bool dateOnly, bool timeOfDay, Utf8Row &out)
{
    AdoDateTimeText f;
    if (timeOfDay ? !readTimeOfDayText(p, n, f) : !readDateTimeText(p, n, !dateOnly, f))
        return false;
    const int y = f.year, m = f.month, d = f.day;
    if (!timeOfDay && !plainDate(y, m, d))
        return false;
    if (!f.hasTime)
        return appendDate(out, y, m, d);
    const int h = f.hour, mi = f.minute, se = f.second, ms = f.msec;
    if (h > 23 || mi > 59 || se > 59 || f.fractionDigits > AdoTimestamp::MaxDigits)
        return false;
    const bool exact = f.fractionDigits > 3;
    if (!exact && !timeOfDay && h == 0 && mi == 0 && se == 0 && ms == 0)
        return appendDate(out, y, m, d); // midnight is the day alone
    if (!ResultTextFormat::current().iso)
        return false;
    if (!exact) {
        char buf[48];
        char *e = timeOfDay ? ResultTextFormat::putIsoTime(buf, h, mi, se, ms)
                            : putIsoDateTime(buf, y, m, d, h, mi, se, ms);
        out.append(buf, std::size_t(e - buf));
        return true;
    }
    char *q = out.room(48);
    if (!timeOfDay && !(y == 1899 && m == 12 && d == 30)) {
        q = ResultTextFormat::putIsoDate(q, y, m, d);
        *q++ = 'T';
    }
    q = ValueText::putIsoTime(q, h, mi, se);
    *q++ = '.';
    std::memcpy(q, f.fraction, std::size_t(f.fractionDigits));
    out.wrote(q + f.fractionDigits);
    return true;
}

template <typename T> T loadBytes(const char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename Int> void appendInteger(Utf8Row &out, Int v)
{
    char *p = out.room(24);
    out.wrote(std::to_chars(p, p + 24, v).ptr);
}

// Characters the driver gave, as they stand where they are well-formed UTF-8;
// false for the rest (nothing written), which the general way decodes.
bool appendUtf8Text(Utf8Row &out, const char *p, std::size_t n)
{
    if (!isUtf8(p, n))
        return false;
    out.append(p, n);
    return true;
}

// A double's text where putDouble writes it; false for the rest (nothing written).
bool appendDouble(Utf8Row &out, double v)
{
    char *p = out.room(ResultTextFormat::kDoubleChars);
    char *end = ResultTextFormat::putDouble(p, v);
    if (!end)
        return false;
    out.wrote(end);
    return true;
}

// The text of a value in its bound bytes, appended as the general way would
// write it; false for what it leaves to the general way (nothing written).
bool bytesUtf8(const AdoFieldBytes &b, Utf8Row &out)
{
    using K = AdoFieldBytes::Kind;
    switch (b.kind) {
    case K::None:
        return false;
    case K::Null: {
        static const QByteArray null = ResultCellText::nullText().toUtf8();
        out.append(null.constData(), std::size_t(null.size()));
        return true;
    }
    case K::Int32:
        appendInteger(out, loadBytes<SQLINTEGER>(b.data));
        return true;
    case K::Int64:
        appendInteger(out, loadBytes<SQLBIGINT>(b.data));
        return true;
    case K::Float: {
        char *p = out.room(ResultTextFormat::kDoubleChars);
        out.wrote(ValueText::putSingle(p, loadBytes<SQLREAL>(b.data)));
        return true;
    }
    case K::Double:
        return appendDouble(out, loadBytes<SQLDOUBLE>(b.data));
    case K::Date: {
        const auto d = loadBytes<DATE_STRUCT>(b.data);
        return plainDate(d.year, d.month, d.day) && appendDate(out, d.year, d.month, d.day);
    }
    case K::Time: {
        if (!ResultTextFormat::current().iso)
            return false;
        const auto t = loadBytes<TIME_STRUCT>(b.data);
        if (t.hour > 23 || t.minute > 59 || t.second > 59)
            return false;
        char *p = out.room(16);
        out.wrote(ResultTextFormat::putIsoTime(p, t.hour, t.minute, t.second, 0));
        return true;
    }
    case K::Timestamp: {
        const auto t = loadBytes<TIMESTAMP_STRUCT>(b.data);
        if ((!b.timeOfDay && !plainDate(t.year, t.month, t.day)) || t.hour > 23 || t.minute > 59 || t.second > 59)
            return false;
        if (const std::optional<AdoTimestamp> exact = AdoTimestamp::fromBytes(b)) {
            // The digits of the fraction the column's type has, as the exact value writes them.
            if (!ResultTextFormat::current().iso)
                return false;
            char *p = out.room(48);
            if (!exact->isTimeOfDay() && !(t.year == 1899 && t.month == 12 && t.day == 30)) {
                p = ResultTextFormat::putIsoDate(p, t.year, t.month, t.day);
                *p++ = 'T';
            }
            out.wrote(exact->putIsoTime(p));
            return true;
        }
        if (b.timeOfDay)
            return false;
        // Rounded to milliseconds as the cursor reads it.
        const int ms = AdoTimestamp::milliseconds(t.fraction);
        if (t.hour == 0 && t.minute == 0 && t.second == 0 && ms == 0)
            return appendDate(out, t.year, t.month, t.day); // midnight is the day alone
        if (!ResultTextFormat::current().iso)
            return false;
        char *p = out.room(48);
        out.wrote(putIsoDateTime(p, t.year, t.month, t.day, t.hour, t.minute, t.second, ms));
        return true;
    }
    case K::Text:
        return appendUtf8Text(out, b.data, std::size_t(b.size));
    case K::DecimalText: {
        // The digits trimmed of blanks, as the value reads them.
        const char *p = b.data;
        std::ptrdiff_t n = b.size;
        if (!isAscii(p, std::size_t(n)))
            return false;
        while (n > 0 && blankAscii(static_cast<unsigned char>(*p))) {
            ++p;
            --n;
        }
        while (n > 0 && blankAscii(static_cast<unsigned char>(p[n - 1])))
            --n;
        out.append(p, std::size_t(n));
        return true;
    }
    case K::DateText:
        return dateTextUtf8(b.data, b.size, b.dateOnly, b.timeOfDay, out);
    case K::Binary: {
        char *p = out.room(2 * std::size_t(b.size));
        out.wrote(omb::writeBinaryHex(b.data, std::size_t(b.size), p));
        return true;
    }
    case K::IntegerText:
    case K::RealText: {
        // As the value read from the same text shows: the number, or the text
        // the database keeps in a number column.
        const AdoNumberText v = readNumberText(b.data, b.size, b.kind == K::IntegerText);
        switch (v.kind) {
        case AdoNumberText::Kind::Integer:
            appendInteger(out, v.integer);
            return true;
        case AdoNumberText::Kind::Real:
            return appendDouble(out, v.real);
        case AdoNumberText::Kind::Text:
            break;
        }
        QByteArray bytes;
        if (readBlobLiteral(b.data, b.size, &bytes)) {
            char *p = out.room(2 * std::size_t(bytes.size()));
            out.wrote(omb::writeBinaryHex(bytes.constData(), std::size_t(bytes.size()), p));
            return true;
        }
        return appendUtf8Text(out, b.data, std::size_t(b.size));
    }
    }
    return false;
}

} // namespace

void Utf8Row::endCell()
{
    if (m_size > std::numeric_limits<quint32>::max())
        throw std::bad_alloc();
    m_ends.push_back(quint32(m_size));
}

char *Utf8Row::grow(std::size_t n)
{
    const std::size_t want = std::max(m_size + n, m_capacity * 2 + 1024);
    auto fresh = std::make_unique_for_overwrite<char[]>(want);
    if (m_size > 0)
        std::memcpy(fresh.get(), m_data.get(), m_size);
    m_data = std::move(fresh);
    m_capacity = want;
    return m_data.get() + m_size;
}

void Utf8Row::trim(std::size_t keep)
{
    if (m_capacity > keep && m_size == 0) {
        m_data.reset();
        m_capacity = 0;
    }
}

void ResultCellText::readUtf8(const ResultRow &row, int index, Utf8Row &out, bool *failed)
{
    AdoFieldBytes b;
    const std::size_t start = out.size();
    if (row.bytes(index, b) && bytesUtf8(b, out)) {
        if (failed)
            *failed = false;
        // A fixed-width column's padding is no part of the value's text.
        if (out.size() > start && out.data()[out.size() - 1] == ' ') {
            const char *text = out.data() + start;
            out.wrote(text + ValueText::unpaddedSize(row.type(index), text, qsizetype(out.size() - start)));
        }
        out.endCell();
        return;
    }
    // One string per thread for the values the bytes do not cover, reused.
    thread_local QString general;
    readInto(row, index, general, failed);
    textUtf8(general, out);
    if (general.capacity() > 4096)
        general = QString();
}

void ResultCellText::numberUtf8(qint64 number, Utf8Row &out)
{
    appendInteger(out, number);
    out.endCell();
}

void ResultCellText::textUtf8(QStringView text, Utf8Row &out)
{
    if (!text.isEmpty()) {
        // At most three bytes for each UTF-16 code unit. Short texts' ASCII is
        // copied here; Qt's encoder converts long ones many characters at a time.
        char *p = out.room(std::size_t(text.size()) * 3);
        const char16_t *in = text.utf16();
        const char16_t *const end = in + text.size();
        if (text.size() <= 64)
            while (in < end && *in < 0x80)
                *p++ = char(*in++);
        if (in < end) {
            QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
            p = encoder.appendToBuffer(p, QStringView(in, end));
        }
        out.wrote(p);
    }
    out.endCell();
}
