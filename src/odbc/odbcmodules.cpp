/*
 * Shared helpers for the ODBC classes: VB-style conversions of QVariant values, with dates as
 * serial days counted from 30 December 1899, plus 1-based list insertion, a nesting hourglass
 * counter with pointer hooks and a message hook. It also reads bound column buffers into strings
 * or bytes and provides the functions that throw OmbError. The conversions return a VbErrorValue
 * instead of throwing, while RaiseOdbcError and RaiseRuntimeError throw. The hourglass and message
 * state is static for the whole process and is set through the hooks.
 */
#include <ombODBC400/odbcmodules.h>

#include "OdbcMemory.h"
#include <ombODBC400/VbErrorValue.h>

#include <ombRuntime/DbNull.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/VbFormat.h>

#include <QDateTime>
#include <QtDebug>

#include <cmath>
#include <limits>

using namespace ombodbc::detail;

namespace odbcmodules {

namespace {

// The outermost push saves the pointer through current and installs HourglassPointer through set,
// and the outermost pop restores the saved one.
struct HourglassState
{
    int depth = 0;
    int savedPointer = 0;
    std::function<int()> current;
    std::function<void(int)> set;
};

HourglassState &hourglass()
{
    static HourglassState s;
    return s;
}

std::function<void(const QString &)> &messageHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

const QDate &dayZero()
{
    static const QDate d(1899, 12, 30);
    return d;
}

bool isNumberType(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isDateType(const QVariant &v)
{
    return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QTime;
}

QDateTime toDateTime(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        return QDateTime(dayZero(), v.toTime());
    default:
        return v.toDateTime();
    }
}

// Example: 1900-01-01 06:00 gives 2 + 0.25 = 2.25, and 1899-12-29 12:00 gives -1 - 0.5 = -1.5.
double dateSerial(const QDateTime &dt)
{
    const double days = double(dayZero().daysTo(dt.date()));
    const double fraction = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // VB serials below zero carry the time as a positive fraction of the day before.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime fromSerial(double serial, bool *ok)
{
    *ok = std::isfinite(serial) && std::fabs(serial) < 2958466.0;
    if (!*ok)
        return QDateTime();
    // The day comes from the whole part and the time from the size of the fraction: -1.5 gives day
    // -1, 1899-12-29, at 12:00.
    double whole = std::trunc(serial);
    double fraction = std::fabs(serial - whole);
    qint64 ms = qint64(std::llround(fraction * 86400000.0));
    // A fraction that rounds to a full day, such as 0.9999999999, moves to the next day away from
    // zero at 00:00.
    if (ms >= 86400000) {
        ms -= 86400000;
        whole += serial >= 0 ? 1 : -1;
    }
    return QDateTime(dayZero().addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

// VB's CDbl; false when the value does not convert.
bool toDouble(const QVariant &v, double *out)
{
    // Null does not convert, while Empty is 0 and True is -1, as in VB.
    if (omb::isDbNull(v))
        return false;
    if (omb::isEmptyValue(v)) {
        *out = 0;
        return true;
    }
    if (v.typeId() == QMetaType::Bool) {
        *out = v.toBool() ? -1 : 0;
        return true;
    }
    if (isNumberType(v)) {
        *out = v.toDouble();
        return true;
    }
    if (isDateType(v)) {
        *out = dateSerial(toDateTime(v));
        return true;
    }
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        if (!omb::vbIsNumeric(s))
            return false;
        *out = omb::vbVal(s.trimmed().remove(QLatin1Char(',')));
        return true;
    }
    return false;
}

} // namespace

// Equal arguments return a.
int MinLong(int a, int b)
{
    return b < a ? b : a;
}

int MaxLong(int a, int b)
{
    return a < b ? b : a;
}

QVariant SafeCDate(const QVariant &v)
{
    if (VbErrorValue::is(v))
        return v;
    if (isDateType(v))
        return toDateTime(v);
    if (omb::isEmptyValue(v))
        return QDateTime(dayZero(), QTime(0, 0));
    // Strings are only parsed as dates: a numeric string that vbToDate rejects does not fall
    // through to the serial path below.
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const QDateTime dt = omb::vbToDate(v.toString(), &ok);
        if (ok && dt.isValid())
            return dt;
    }
    double serial = 0;
    if (v.typeId() != QMetaType::QString && toDouble(v, &serial)) {
        bool ok = false;
        const QDateTime dt = fromSerial(serial, &ok);
        if (ok)
            return dt;
    }
    return VbErrorValue::make(1);
}

QVariant SafeCDbl(const QVariant &v)
{
    if (VbErrorValue::is(v))
        return v;
    double d = 0;
    if (toDouble(v, &d))
        return d;
    return VbErrorValue::make(1);
}

QVariant SafeCLng(const QVariant &v)
{
    if (VbErrorValue::is(v))
        return v;
    double d = 0;
    if (!toDouble(v, &d))
        return VbErrorValue::make(1);
    // CLng rounds halves to the even neighbour.
    const double r = std::nearbyint(d);
    // The range is checked after rounding, so 2147483647.4 converts but 2147483647.6 gives the
    // error value.
    if (!std::isfinite(r) || r < double(std::numeric_limits<std::int32_t>::min())
        || r > double(std::numeric_limits<std::int32_t>::max()))
        return VbErrorValue::make(1);
    return QVariant::fromValue(std::int32_t(r));
}

QVariant SafeFormat(const QVariant &v, const QVariant &format)
{
    // Null formats as an empty string, while an error value raises runtime error 13.
    if (omb::isDbNull(v))
        return QString();
    if (VbErrorValue::is(v))
        RaiseRuntimeError(13);
    return omb::vbFormat(v, format.isValid() ? format.toString() : QString());
}

bool IsStringVar(const QVariant &v)
{
    return v.typeId() == QMetaType::QString;
}

bool CollectionInsertAt(QVariantList &c, const QVariant &item, int p)
{
    // p counts from 1 and may be one past the end: in a list of 3, p = 4 appends, while p = 5 or 0
    // is refused.
    if (p <= 0 || p > c.size() + 1)
        return false;
    c.insert(p - 1, item);
    return true;
}

bool CollectionAppend(QVariantList &c, const QVariant &item)
{
    return CollectionInsertAt(c, item, int(c.size()) + 1);
}

void PushHourglass()
{
    HourglassState &h = hourglass();
    // Only the outermost call saves and replaces the pointer, so nested push/pop pairs leave it
    // alone.
    if (h.depth == 0) {
        h.savedPointer = h.current ? h.current() : 0;
        if (h.set)
            h.set(HourglassPointer);
    }
    ++h.depth;
}

void PopHourglass()
{
    HourglassState &h = hourglass();
    // An unmatched pop is ignored rather than driving the depth negative.
    if (h.depth <= 0)
        return;
    if (h.depth == 1 && h.set)
        h.set(h.savedPointer);
    --h.depth;
}

int hourglassDepth()
{
    return hourglass().depth;
}

void setHourglassHook(std::function<int()> currentPointer, std::function<void(int)> setPointer)
{
    hourglass().current = std::move(currentPointer);
    hourglass().set = std::move(setPointer);
}

void setMessageHook(std::function<void(const QString &)> show)
{
    messageHook() = std::move(show);
}

void showMessage(const QString &text)
{
    // Without a hook the text goes to the Qt warning log.
    if (messageHook())
        messageHook()(text);
    else
        qWarning().noquote() << text;
}

bool SqlOK(int rc)
{
    // 0 and 1 are SQL_SUCCESS and SQL_SUCCESS_WITH_INFO.
    return rc == 0 || rc == 1;
}

// The bytes are read as UTF-8; n counts bytes, not characters, and n < 1 gives an empty string.
QString BufToStr(const std::vector<unsigned char> &buffer, qsizetype offset, qsizetype n)
{
    if (n < 1)
        return QString();
    // Short values, the common case of every fetched row, are copied on the stack.
    char local[512];
    if (n <= qsizetype(sizeof local)) {
        odbcmem::move(buffer.data() + offset, local, n);
        return QString::fromUtf8(local, n);
    }
    QByteArray bytes(n, Qt::Uninitialized);
    odbcmem::move(buffer.data() + offset, bytes.data(), n);
    return QString::fromUtf8(bytes);
}

namespace {

// A byte that is a whole character and not white space: text that ends with
// one needs no trimming.
inline bool visibleAscii(unsigned char c)
{
    return c < 0x80 && c != ' ' && (c < '\t' || c > '\r');
}

QString rightTrimmedUtf8(const char *bytes, qsizetype n)
{
    // When the last byte is visible ASCII the trailing scan is skipped; otherwise trailing white
    // space, Unicode spaces included, is cut after decoding.
    if (visibleAscii(static_cast<unsigned char>(bytes[n - 1])))
        return QString::fromUtf8(bytes, n);
    QString text = QString::fromUtf8(bytes, n);
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

} // namespace

// Works like BufToStr but drops trailing white space.
QString BufToRightTrimmedStr(const std::vector<unsigned char> &buffer, qsizetype offset, qsizetype n)
{
    if (n < 1)
        return QString();
    char local[512];
    if (n <= qsizetype(sizeof local)) {
        odbcmem::move(buffer.data() + offset, local, n);
        return rightTrimmedUtf8(local, n);
    }
    QByteArray bytes(n, Qt::Uninitialized);
    odbcmem::move(buffer.data() + offset, bytes.data(), n);
    return rightTrimmedUtf8(bytes.constData(), n);
}

QByteArray BufToBytes(const std::vector<unsigned char> &buffer, qsizetype offset, qsizetype n)
{
    if (n < 1)
        return QByteArray();
    QByteArray bytes(n, Qt::Uninitialized);
    odbcmem::move(buffer.data() + offset, bytes.data(), n);
    return bytes;
}

// The number is mapped through errorNumber before throwing, whereas RaiseRuntimeError throws its
// number unchanged.
void RaiseOdbcError(int n)
{
    throw OmbError(errorNumber(n), QString(), QString());
}

void RaiseRuntimeError(int n)
{
    throw OmbError(n, QString(), QString());
}

} // namespace odbcmodules
