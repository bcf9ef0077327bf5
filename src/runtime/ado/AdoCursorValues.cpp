#include "AdoServerCursor.h"

#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoTimestamp.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/DbNull.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

// A server cursor's values: each value as the fields read it, from the bound
// arrays or value by value with SQLGetData.

namespace {

// Bytes SQLGetData delivers per call of a long value, and at least in the
// first call for each value.
constexpr SQLLEN kPieceBytes = 65536;
constexpr SQLLEN kFirstPieceBytes = 256;

// "YYYY-MM-DD" and, with time, "YYYY-MM-DD HH:MM:SS[.f...]" with at most the
// milliseconds a QDateTime keeps; false for anything else (the exact form
// reads more digits, and the host's 24:00:00).
bool quickDateTime(const char *p, SQLLEN n, bool withTime, QDate &d, QTime &t)
{
    AdoDateTimeText f;
    if (!readDateTimeText(p, n, withTime, f) || f.fractionDigits > 3)
        return false;
    d = QDate(f.year, f.month, f.day);
    if (!d.isValid())
        return false;
    if (!f.hasTime)
        return true;
    t = QTime(f.hour, f.minute, f.second, f.msec);
    return t.isValid();
}

// A byte that is a whole character and not white space to QString::trimmed.
inline bool visibleAscii(unsigned char c)
{
    return c < 0x80 && c != ' ' && (c < '\t' || c > '\r');
}

// A bound value of a fixed-size C type, wherever its bytes sit in the array.
template <typename T> T loadBound(const char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// QString::fromUtf8(p, n).trimmed(), without the second string when nothing
// needs trimming (the usual case).
QString trimmedUtf8(const char *p, SQLLEN n)
{
    if (n > 0 && visibleAscii(static_cast<unsigned char>(p[0])) && visibleAscii(static_cast<unsigned char>(p[n - 1])))
        return QString::fromUtf8(p, n);
    return QString::fromUtf8(p, n).trimmed();
}

bool leapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// QDate(y, m, d) for the years 1 to 9999 that databases give, by the civil
// calendar's day count rather than the general calendar code; anything else
// goes the general way.
QDate civilDate(int y, int m, int d)
{
    static constexpr unsigned char monthDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || (d > monthDays[m - 1] && !(m == 2 && d == 29 && leapYear(y))))
        return QDate(y, m, d);
    const int yy = m <= 2 ? y - 1 : y;
    const int era = yy / 400;
    const int yoe = yy - era * 400;
    const int doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // days since 0000-03-01 to the Julian day number (1970-01-01 is 2440588)
    return QDate::fromJulianDay(qint64(era) * 146097 + doe - 719468 + 2440588);
}

// A timestamp structure's value: the fraction rounded to milliseconds and
// held below a second; invalid for no date or time. Of a time column
// (ReadAs::TimeFraction) the time alone. What no QDateTime (QTime) holds,
// the host's 24:00:00 and a moment the local clock skips, is the exact form,
// with the digits of a second the column's type has.
QVariant timestampValue(const TIMESTAMP_STRUCT &t, const AdoColumn &c)
{
    const bool timeOfDay = c.readAs == AdoColumn::ReadAs::TimeFraction;
    if (t.hour < 24) {
        const QTime time(t.hour, t.minute, t.second, AdoTimestamp::milliseconds(t.fraction));
        if (timeOfDay)
            return time.isValid() ? QVariant(time) : QVariant();
        const QDate date = civilDate(t.year, t.month, t.day);
        if (date.isValid() && time.isValid()) {
            QDateTime dt(date, time);
            if (dt.isValid())
                return dt;
        }
    }
    if (t.fraction > 999999999 || !AdoTimestamp::validTime(t.hour, t.minute, t.second, t.fraction))
        return QVariant();
    AdoTimestamp exact;
    if (!timeOfDay) {
        exact.date = civilDate(t.year, t.month, t.day);
        if (!exact.date.isValid())
            return QVariant();
    }
    exact.hour = static_cast<unsigned char>(t.hour);
    exact.minute = static_cast<unsigned char>(t.minute);
    exact.second = static_cast<unsigned char>(t.second);
    exact.nanoseconds = t.fraction;
    exact.digits = c.fractionDigits();
    return QVariant::fromValue(exact);
}

// The server's text of a value of a column read as the driver's date text
// that no structure holds, as structsFromText kept it; invalid where none was
// kept (a value the driver cannot give).
QVariant keptServerText(const AdoColumn &c, long row)
{
    if (!c.structFromText)
        return QVariant();
    const auto it = c.whole.find(row);
    return it == c.whole.end() ? QVariant() : QVariant(QString::fromUtf8(it->second));
}

// A time structure's value: its QTime, or the host's end of the day.
QVariant timeValue(const TIME_STRUCT &t)
{
    const QTime time(t.hour, t.minute, t.second);
    if (time.isValid())
        return time;
    if (t.hour == 24 && AdoTimestamp::validTime(t.hour, t.minute, t.second)) {
        AdoTimestamp end;
        end.hour = 24;
        end.digits = 0;
        return QVariant::fromValue(end);
    }
    return QVariant();
}

} // namespace

omb::DriverDateText AdoServerCursor::driverDate(
    const AdoColumn &c, SQLUSMALLINT number, long row, const char *p, SQLLEN n)
{
    omb::DriverDateText reading;
    if (n >= 0 && n < c.bufLen)
        reading = omb::readDriverDateText(p, std::ptrdiff_t(n), c.readAs == AdoColumn::ReadAs::Date);
    if (reading.kind == omb::DriverDateText::Kind::Ask) {
        // The driver reads a double from the server's own text, where its
        // date parse made one up: rare values, asked for one by one (on the
        // statement's current row, or positioned on the rowset's row).
        std::optional<double> asNumber;
        SQLDOUBLE v = 0;
        SQLLEN ind = 0;
        if ((row < 0 || AdoOdbc::succeeded(SQLSetPos(m_stmt, SQLSETPOSIROW(row + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE)))
            && AdoOdbc::succeeded(SQLGetData(m_stmt, number, SQL_C_DOUBLE, &v, sizeof v, &ind)) && ind != SQL_NULL_DATA)
            asNumber = v;
        omb::answerDriverDate(reading, asNumber);
    }
    return reading;
}

QVariant AdoServerCursor::readGetData(AdoColumn &c, SQLUSMALLINT number)
{
    if (c.readsNumberText())
        return readLongData(c, number);
    SQLLEN ind = 0;
    if (c.structFromText) {
        // The driver's text, read as the bound block reads it.
        char text[64];
        const SQLRETURN rc = SQLGetData(m_stmt, number, SQL_C_CHAR, text, sizeof text, &ind);
        if (!AdoOdbc::succeeded(rc))
            return QVariant::fromValue(AdoUndeliverable {});
        if (ind == SQL_NULL_DATA)
            return omb::dbNull();
        omb::DriverDateText reading = driverDate(c, number, -1, text, ind < SQLLEN(sizeof text) ? ind : -1);
        if (reading.kind == omb::DriverDateText::Kind::ServerText)
            return QString::fromUtf8(reading.text);
        if (reading.kind != omb::DriverDateText::Kind::Struct)
            return QVariant::fromValue(AdoUndeliverable {});
        AdoKeptTimestamp k;
        k.t = reading.t;
        if (c.readAs == AdoColumn::ReadAs::Date) {
            const QDate date = civilDate(k.t.year, k.t.month, k.t.day);
            return date.isValid() ? QVariant(date) : QVariant::fromValue(AdoUndeliverable {});
        }
        return QVariant::fromValue(k);
    }
    if (c.readsTimestamp()) {
        // The structure, as a bound block has it: its fraction's digits beyond
        // the milliseconds stay at hand for the readers of the bytes.
        AdoKeptTimestamp k;
        const SQLRETURN rc = SQLGetData(m_stmt, number, SQL_C_TYPE_TIMESTAMP, &k.t, sizeof k.t, &ind);
        if (!AdoOdbc::succeeded(rc))
            return QVariant::fromValue(AdoUndeliverable {});
        if (ind == SQL_NULL_DATA)
            return omb::dbNull();
        return QVariant::fromValue(k);
    }
    switch (c.adoType) {
    case adSmallInt:
    case adInteger:
    case adTinyInt:
    case adUnsignedTinyInt:
    case adUnsignedSmallInt:
    case adBigInt:
    case adUnsignedInt: {
        SQLBIGINT v = 0;
        const SQLRETURN rc = SQLGetData(m_stmt, number, SQL_C_SBIGINT, &v, sizeof v, &ind);
        if (!AdoOdbc::succeeded(rc))
            return QVariant::fromValue(AdoUndeliverable {});
        if (ind == SQL_NULL_DATA)
            return omb::dbNull();
        if (c.adoType == adBigInt || c.adoType == adUnsignedInt)
            return QVariant(qlonglong(v));
        return QVariant(int(v));
    }
    case adSingle:
    case adDouble: {
        SQLDOUBLE v = 0;
        const SQLRETURN rc = SQLGetData(m_stmt, number, SQL_C_DOUBLE, &v, sizeof v, &ind);
        if (!AdoOdbc::succeeded(rc))
            return QVariant::fromValue(AdoUndeliverable {});
        if (ind == SQL_NULL_DATA)
            return omb::dbNull();
        return c.adoType == adSingle ? QVariant(float(v)) : QVariant(double(v));
    }
    default:
        break;
    }
    return readLongData(c, number);
}

QVariant AdoServerCursor::readLongData(AdoColumn &c, SQLUSMALLINT number)
{
    const bool binary = c.cType == SQL_C_BINARY;
    const SQLSMALLINT cType = binary ? SQL_C_BINARY : SQL_C_CHAR;
    if (!m_pieceBuf)
        m_pieceBuf.reset(new char[std::size_t(kPieceBytes)]);
    char *const buf = m_pieceBuf.get();
    const SQLLEN terminator = binary ? 0 : 1;
    // The first piece is sized after the column's last value: a driver may
    // fill the rest of the buffer it is given (SQLite's pads it with zeros),
    // which for a short value in a piece of 64 KB costs more than the value.
    const SQLLEN first = c.firstPiece;
    SQLLEN ind = 0;
    SQLRETURN rc = SQLGetData(m_stmt, number, cType, buf, first, &ind);
    if (rc == SQL_NO_DATA)
        return binary ? QVariant(QByteArray()) : c.readsNumberText() ? QVariant(QString()) : adoTextValue(c, QString());
    if (!AdoOdbc::succeeded(rc))
        return QVariant::fromValue(AdoUndeliverable {});
    if (ind == SQL_NULL_DATA)
        return omb::dbNull();
    if (binary) {
        QByteArray acc;
        SQLLEN length = (ind == SQL_NO_TOTAL || ind > first) ? first : ind;
        if (rc == SQL_SUCCESS) {
            c.firstPiece = std::clamp<SQLLEN>(2 * length + 1, kFirstPieceBytes, kPieceBytes);
            return QByteArray(buf, length);
        }
        acc.reserve(ind > length ? qsizetype(ind) : 4 * qsizetype(kPieceBytes));
        acc.append(buf, length);
        for (;;) {
            rc = SQLGetData(m_stmt, number, cType, buf, kPieceBytes, &ind);
            if (rc == SQL_NO_DATA)
                break;
            if (!AdoOdbc::succeeded(rc))
                return QVariant::fromValue(AdoUndeliverable {});
            acc.append(buf, (ind == SQL_NO_TOTAL || ind > kPieceBytes) ? kPieceBytes : ind);
            if (rc == SQL_SUCCESS)
                break;
        }
        c.firstPiece = std::clamp<SQLLEN>(2 * acc.size() + 1, kFirstPieceBytes, kPieceBytes);
        return acc;
    }
    // Text gathers its pieces after the block's other long texts, in one
    // buffer kept from block to block.
    const qsizetype at = m_longText.size();
    SQLLEN length = (ind == SQL_NO_TOTAL || ind > first - terminator) ? first - terminator : ind;
    if (rc != SQL_SUCCESS) {
        // A value longer than one piece: room for its full size when the driver tells it.
        const SQLLEN room = kPieceBytes - terminator;
        m_longText.reserve(at + (ind > length ? qsizetype(ind) : 4 * qsizetype(room)));
        m_longText.append(buf, length);
        for (;;) {
            rc = SQLGetData(m_stmt, number, cType, buf, kPieceBytes, &ind);
            if (rc == SQL_NO_DATA)
                break;
            if (!AdoOdbc::succeeded(rc)) {
                m_longText.resize(at);
                return QVariant::fromValue(AdoUndeliverable {});
            }
            m_longText.append(buf, (ind == SQL_NO_TOTAL || ind > room) ? room : ind);
            if (rc == SQL_SUCCESS)
                break;
        }
    } else {
        m_longText.append(buf, length);
    }
    length = SQLLEN(m_longText.size() - at);
    c.firstPiece = std::clamp<SQLLEN>(2 * length + 1 + terminator, kFirstPieceBytes, kPieceBytes);
    if (AdoTypes::isCharacter(c.adoType)) {
        QByteArray bytes;
        if (c.blobLiterals && readBlobLiteral(m_longText.constData() + at, length, &bytes)) {
            m_longText.resize(at);
            return bytes;
        }
        return QVariant::fromValue(AdoLongText { at, qsizetype(length) });
    }
    // A timestamp's or time's text of more digits of a second than its
    // QDateTime keeps stays whole (exactValue); its value reads the QDateTime.
    if (c.readAs == AdoColumn::ReadAs::DateText && c.adoType != adDBDate) {
        const std::optional<AdoTimestamp> t
            = AdoTimestamp::fromText(m_longText.constData() + at, length, c.adoType == adDBTime);
        if (t && (t->digits > 3 || t->hour == 24)) {
            m_longText.resize(at);
            return QVariant::fromValue(*t);
        }
    }
    // Other types read as text are converted now, and their bytes not kept.
    QVariant value = c.readsNumberText() ? numberTextValue(c, m_longText.constData() + at, length)
        : c.readAs == AdoColumn::ReadAs::DateText
        ? adoMomentOrText(c.adoType, m_longText.constData() + at, length)
        : adoValueFromText(c.adoType, QString::fromUtf8(m_longText.constData() + at, length));
    m_longText.resize(at);
    if (c.guidInSmallLetters && value.typeId() == QMetaType::QString)
        return static_cast<const QString *>(value.constData())->toLower();
    return value;
}

QVariant AdoServerCursor::adoTextValue(const AdoColumn &c, const QString &text)
{
    if (c.readAs == AdoColumn::ReadAs::DateText) {
        const QByteArray bytes = text.toUtf8();
        return adoMomentOrText(c.adoType, bytes.constData(), bytes.size());
    }
    return AdoTypes::isCharacter(c.adoType) ? QVariant(text) : adoValueFromText(c.adoType, text);
}

QVariant AdoServerCursor::numberTextValue(const AdoColumn &c, const char *p, SQLLEN n)
{
    const AdoNumberText v = readNumberText(p, n, c.readAs == AdoColumn::ReadAs::IntegerText);
    switch (v.kind) {
    case AdoNumberText::Kind::Integer:
        // In a floating-point column: an integer a double would round.
        if (c.readAs == AdoColumn::ReadAs::RealText)
            return c.adoType == adSingle ? QVariant(float(v.integer)) : QVariant(qlonglong(v.integer));
        // The type the column's bound integers have: int where it fits, but
        // for the 64-bit types.
        if (c.adoType != adBigInt && c.adoType != adUnsignedInt && c.adoType != adUnsignedBigInt
            && v.integer >= std::numeric_limits<int>::min() && v.integer <= std::numeric_limits<int>::max())
            return QVariant(int(v.integer));
        return QVariant(qlonglong(v.integer));
    case AdoNumberText::Kind::Real:
        return c.adoType == adSingle ? QVariant(float(v.real)) : QVariant(v.real);
    case AdoNumberText::Kind::Text:
        break;
    }
    QByteArray bytes;
    if (readBlobLiteral(p, n, &bytes))
        return bytes;
    return QString::fromUtf8(p, n);
}

bool AdoServerCursor::boundBytes(const AdoColumn &c, long row, SQLLEN ind, const char *&p, SQLLEN &n)
{
    if (!c.cutToBuffer(ind)) {
        n = ind;
        return true;
    }
    const auto it = c.whole.find(row);
    if (it == c.whole.end())
        return false;
    p = it->second.constData();
    n = SQLLEN(it->second.size());
    return true;
}

QVariant AdoServerCursor::boundValue(const AdoColumn &c, long row) const
{
    SQLLEN ind = c.ind[size_t(row)];
    if (ind == SQL_NULL_DATA)
        return omb::dbNull();
    const char *p = c.data.data() + size_t(row) * size_t(c.bufLen);
    using R = AdoColumn::ReadAs;
    switch (c.readAs) {
    case R::Int32:
        return QVariant(int(loadBound<SQLINTEGER>(p)));
    case R::Int64: {
        const qlonglong v = loadBound<SQLBIGINT>(p);
        if (c.adoType == adInteger && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return QVariant(int(v));
        return QVariant(v);
    }
    case R::Float: {
        SQLREAL v;
        std::memcpy(&v, p, sizeof v);
        return QVariant(float(v));
    }
    case R::Double: {
        SQLDOUBLE v;
        std::memcpy(&v, p, sizeof v);
        return QVariant(double(v));
    }
    case R::Date: {
        DATE_STRUCT d;
        std::memcpy(&d, p, sizeof d);
        const QDate date = civilDate(d.year, d.month, d.day);
        if (date.isValid())
            return date;
        return keptServerText(c, row);
    }
    case R::Time: {
        TIME_STRUCT t;
        std::memcpy(&t, p, sizeof t);
        QVariant v = timeValue(t);
        if (v.isValid())
            return v;
        break;
    }
    case R::Timestamp:
    case R::TimeFraction: {
        TIMESTAMP_STRUCT t;
        std::memcpy(&t, p, sizeof t);
        QVariant v = timestampValue(t, c);
        if (v.isValid())
            return v;
        return keptServerText(c, row);
    }
    case R::Binary: {
        SQLLEN n = 0;
        if (!boundBytes(c, row, ind, p, n))
            break;
        return QByteArray(p, n);
    }
    case R::IntegerText:
    case R::RealText: {
        if (!boundBytes(c, row, ind, p, ind))
            break;
        return numberTextValue(c, p, ind);
    }
    case R::Text:
    case R::DecimalText:
    case R::DateText:
    case R::OtherText: {
        if (!boundBytes(c, row, ind, p, ind))
            break;
        if (c.readAs == R::Text) {
            QByteArray bytes;
            if (c.blobLiterals && readBlobLiteral(p, ind, &bytes))
                return bytes;
            return QString::fromUtf8(p, ind);
        }
        if (c.readAs == R::DecimalText)
            return trimmedUtf8(p, ind); // the driver's digits, all of them
        if (c.readAs == R::DateText) {
            if (c.adoType != adDBTime) {
                // SQLite's dates come as text; the usual shapes are read without a QString.
                QDate d;
                QTime t(0, 0);
                if (quickDateTime(p, ind, c.adoType == adDBTimeStamp, d, t)) {
                    if (c.adoType == adDBDate)
                        return d;
                    QDateTime dt(d, t);
                    if (dt.isValid())
                        return dt;
                }
            }
            return adoMomentOrText(c.adoType, p, ind);
        }
        QVariant v = adoValueFromText(c.adoType, QString::fromUtf8(p, ind));
        if (isUndeliverable(v))
            break;
        if (c.guidInSmallLetters && v.typeId() == QMetaType::QString)
            return static_cast<const QString *>(v.constData())->toLower();
        return v;
    }
    }
    return QVariant(); // undeliverable
}

namespace {

// out = the ASCII text p[0..n), in out's own buffer when it has room.
bool setAscii(QString &out, const char *p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    if (!out.isDetached() || out.capacity() < n) {
        out = QString::fromLatin1(p, n);
        return true;
    }
    out.resize(n);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < n; ++i)
        d[i] = char16_t(p[i]);
    return true;
}

template <typename Int> bool setDecimal(QString &out, Int v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return setAscii(out, buf, r.ptr - buf);
}

} // namespace

bool AdoServerCursor::boundText(const AdoColumn &c, long row, QString &out)
{
    const SQLLEN ind = c.ind[size_t(row)];
    if (ind < 0)
        return false; // NULL or no length
    const char *p = c.data.data() + size_t(row) * size_t(c.bufLen);
    using R = AdoColumn::ReadAs;
    switch (c.readAs) {
    case R::Int32:
        return setDecimal(out, loadBound<SQLINTEGER>(p));
    case R::Int64:
        return setDecimal(out, loadBound<SQLBIGINT>(p));
    case R::Text: {
        SQLLEN n = 0;
        return boundBytes(c, row, ind, p, n) && !(c.blobLiterals && readBlobLiteral(p, n, nullptr))
            && setAscii(out, p, n);
    }
    case R::DecimalText:
        // As trimmedUtf8 reads them, when there is nothing to trim.
        return ind > 0 && ind < c.bufLen && visibleAscii(static_cast<unsigned char>(p[0]))
            && visibleAscii(static_cast<unsigned char>(p[ind - 1])) && setAscii(out, p, ind);
    case R::IntegerText: {
        if (c.cutToBuffer(ind))
            return false;
        const AdoNumberText v = readNumberText(p, ind, true);
        return v.kind == AdoNumberText::Kind::Integer && setDecimal(out, v.integer);
    }
    default:
        return false;
    }
}

bool AdoServerCursor::boundFieldBytes(const AdoColumn &c, long row, AdoFieldBytes &out)
{
    using K = AdoFieldBytes::Kind;
    const SQLLEN ind = c.ind[size_t(row)];
    if (ind == SQL_NULL_DATA) {
        out.kind = K::Null;
        out.data = nullptr;
        out.size = 0;
        return true;
    }
    const char *p = c.data.data() + size_t(row) * size_t(c.bufLen);
    using R = AdoColumn::ReadAs;
    K kind = K::None;
    std::size_t fixed = 0;
    switch (c.readAs) {
    case R::Int32:
        kind = K::Int32;
        fixed = sizeof(SQLINTEGER);
        break;
    case R::Int64:
        kind = K::Int64;
        fixed = sizeof(SQLBIGINT);
        break;
    case R::Float:
        kind = K::Float;
        fixed = sizeof(SQLREAL);
        break;
    case R::Double:
        kind = K::Double;
        fixed = sizeof(SQLDOUBLE);
        break;
    case R::Date:
        kind = K::Date;
        fixed = sizeof(DATE_STRUCT);
        break;
    case R::Time:
        kind = K::Time;
        fixed = sizeof(TIME_STRUCT);
        break;
    case R::Timestamp:
    case R::TimeFraction:
        kind = K::Timestamp;
        fixed = sizeof(TIMESTAMP_STRUCT);
        out.timeOfDay = c.readAs == R::TimeFraction;
        out.fractionDigits = c.fractionDigits();
        break;
    case R::Text:
    case R::DecimalText:
    case R::DateText: {
        SQLLEN n = 0;
        if (!boundBytes(c, row, ind, p, n) || (c.blobLiterals && readBlobLiteral(p, n, nullptr)))
            return false;
        out.kind = c.readAs == R::Text ? K::Text : c.readAs == R::DecimalText ? K::DecimalText : K::DateText;
        out.dateOnly = c.adoType == adDBDate;
        out.timeOfDay = c.adoType == adDBTime;
        out.data = p;
        out.size = std::ptrdiff_t(n);
        return true;
    }
    case R::IntegerText:
    case R::RealText:
    case R::Binary: {
        // A single's value is the float its text rounds to, which only the value shows.
        if (c.adoType == adSingle)
            return false;
        SQLLEN n = 0;
        if (!boundBytes(c, row, ind, p, n))
            return false;
        out.kind = c.readAs == R::Binary ? K::Binary : c.readAs == R::IntegerText ? K::IntegerText : K::RealText;
        out.data = p;
        out.size = std::ptrdiff_t(n);
        return true;
    }
    case R::OtherText:
        return false;
    }
    out.kind = kind;
    out.data = p;
    out.size = std::ptrdiff_t(fixed);
    return true;
}

QVariant AdoServerCursor::getDataValue(long row, int column) const
{
    const QVariant &v = m_rows[size_t(row)][column];
    if (v.metaType() == QMetaType::fromType<AdoLongText>()) {
        const auto *t = static_cast<const AdoLongText *>(v.constData());
        return QString::fromUtf8(m_longText.constData() + t->at, t->size);
    }
    if (v.metaType() == QMetaType::fromType<AdoKeptTimestamp>())
        return timestampValue(static_cast<const AdoKeptTimestamp *>(v.constData())->t, m_cols[size_t(column)]);
    if (v.metaType() == QMetaType::fromType<AdoTimestamp>())
        return static_cast<const AdoTimestamp *>(v.constData())->value();
    return isUndeliverable(v) ? QVariant() : v;
}

bool AdoServerCursor::longTextBytes(long row, int column, AdoFieldBytes &out) const
{
    const QVariant &v = m_rows[size_t(row)][column];
    if (v.typeId() == QMetaType::QByteArray) {
        // Long binary data, kept in the block's row as the driver gave it.
        const auto *bytes = static_cast<const QByteArray *>(v.constData());
        out.kind = AdoFieldBytes::Kind::Binary;
        out.data = bytes->constData();
        out.size = bytes->size();
        return true;
    }
    if (v.metaType() == QMetaType::fromType<AdoKeptTimestamp>()) {
        const AdoColumn &c = m_cols[size_t(column)];
        out.kind = AdoFieldBytes::Kind::Timestamp;
        out.timeOfDay = c.readAs == AdoColumn::ReadAs::TimeFraction;
        out.fractionDigits = c.fractionDigits();
        out.data = reinterpret_cast<const char *>(&static_cast<const AdoKeptTimestamp *>(v.constData())->t);
        out.size = sizeof(TIMESTAMP_STRUCT);
        return true;
    }
    if (v.metaType() != QMetaType::fromType<AdoLongText>())
        return false;
    const auto *t = static_cast<const AdoLongText *>(v.constData());
    out.kind = AdoFieldBytes::Kind::Text;
    out.data = m_longText.constData() + t->at;
    out.size = t->size;
    return true;
}

QVariant AdoServerCursor::exactValue(long row, int column) const
{
    if (row < 0 || row >= m_blockRows || column < 0 || column >= m_columnCount)
        return QVariant();
    if (!m_bound) {
        const QVariant &v = m_rows[size_t(row)][column];
        if (v.metaType() == QMetaType::fromType<AdoTimestamp>())
            return v;
    }
    AdoFieldBytes b;
    if (!blockBytes(row, column, b))
        return QVariant();
    if (b.kind == AdoFieldBytes::Kind::Timestamp) {
        if (const std::optional<AdoTimestamp> t = AdoTimestamp::fromBytes(b))
            return QVariant::fromValue(*t);
    } else if (b.kind == AdoFieldBytes::Kind::DateText && !b.dateOnly) {
        // A text of more digits of a second than the QDateTime's milliseconds,
        // or of the end of the day. (A moment the local clock skips is the
        // value itself: adoValueFromText.)
        const std::optional<AdoTimestamp> t = AdoTimestamp::fromText(b.data, b.size, b.timeOfDay);
        if (t && (t->digits > 3 || t->hour == 24))
            return QVariant::fromValue(*t);
    }
    return QVariant();
}

QVariant AdoServerCursor::value(long row, int column) const
{
    if (row < 0 || row >= m_blockRows || column < 0 || column >= m_columnCount)
        return QVariant();
    QVariant v = blockValue(row, column);
    if (!v.isValid())
        v = QVariant::fromValue(AdoUndeliverable {});
    return v;
}
