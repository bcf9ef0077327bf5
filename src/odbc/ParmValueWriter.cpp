#include "ParmValueWriter.h"

#include "OdbcLayout.h"
#include "OdbcMemory.h"
#include <ombODBC400/VbErrorValue.h>
#include <ombODBC400/odbcmodules.h>

#include <ombRuntime/DbNull.h>
#include <ombRuntime/OmbError.h>

#include <QDateTime>

#include <sqlext.h>

#include <cmath>

namespace ombodbc::detail {

namespace {

using Result = ParmValueWriter::Result;

void putDate(unsigned char *p, const QDate &d)
{
    odbcmem::putW(p, d.year());
    odbcmem::putW(p + 2, d.month());
    odbcmem::putW(p + 4, d.day());
}

void putTime(unsigned char *p, const QTime &t)
{
    odbcmem::putW(p, t.hour());
    odbcmem::putW(p + 2, t.minute());
    odbcmem::putW(p + 4, t.second());
}

void putTimestamp(unsigned char *p, const QDateTime &dt)
{
    putDate(p, dt.date());
    putTime(p + 6, dt.time());
    odbcmem::putD(p + 12, std::int32_t(dt.time().msec()) * 1000000);
}

// A closing zero follows, for drivers that read text up to it.
Result putBytes(const QByteArray &bytes, const ParmSlot &slot, SQLLEN &indicator, bool clear)
{
    if (bytes.size() > slot.maxBytes)
        return Result::TooLong;
    if (clear)
        odbcmem::fill(slot.data, 0, qsizetype(slot.maxBytes) + 1);
    if (!bytes.isEmpty())
        odbcmem::move(bytes.constData(), slot.data, bytes.size());
    slot.data[bytes.size()] = 0;
    indicator = bytes.size();
    return Result::Written;
}

Result putText(const QVariant &v, const ParmSlot &slot, SQLLEN &indicator, ParmValueWriter::TextFrom from, bool clear)
{
    if (VbErrorValue::is(v))
        return Result::NotConverted;
    // Byte arrays go into byte slots as they are, and never become text.
    if (v.typeId() == QMetaType::QByteArray)
        return slot.cType == SQL_C_BINARY ? putBytes(v.toByteArray(), slot, indicator, clear) : Result::NotText;
    QString text;
    if (odbcmodules::IsStringVar(v)) {
        text = v.toString();
    } else {
        if (from == ParmValueWriter::TextFrom::TextOnly)
            return Result::NotText;
        try {
            const QVariant formatted = odbcmodules::SafeFormat(v);
            if (!odbcmodules::IsStringVar(formatted))
                return Result::NotConverted;
            text = formatted.toString();
        } catch (const OmbError &) {
            return Result::NotConverted;
        }
    }
    if (text.size() > slot.maxChars)
        return Result::TooLong;
    // The limit that counts for the driver is in bytes of UTF-8.
    return putBytes(text.toUtf8(), slot, indicator, clear);
}

Result putDecimal(const QVariant &v, const ParmSlot &slot, SQLLEN &indicator)
{
    // Exact text, so that digits beyond a double's fifteenth arrive.
    const QByteArray t = OdbcLayout::decimalText(v).toUtf8();
    if (t.isEmpty())
        return Result::NotConverted;
    return putBytes(t, slot, indicator, false);
}

Result putBigInt(const QVariant &v, const ParmSlot &slot, SQLLEN &indicator)
{
    // Whole numbers go over directly: through a double they would lose digits beyond 2^53.
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
        odbcmem::putQ(slot.data, v.toLongLong());
    } else {
        const QVariant d = odbcmodules::SafeCDbl(v);
        // Written so that NaN fails too: converting it to an integer is undefined.
        if (VbErrorValue::is(d) || !(std::fabs(d.toDouble()) <= 9.2e18))
            return Result::NotConverted;
        odbcmem::putQ(slot.data, qint64(std::nearbyint(d.toDouble())));
    }
    indicator = 8;
    return Result::Written;
}

} // namespace

ParmValueWriter::Result ParmValueWriter::write(
    const QVariant &value, const ParmSlot &slot, SQLLEN &indicator, TextFrom textFrom, bool clearText)
{
    if (omb::isDbNull(value)) {
        indicator = SQL_NULL_DATA;
        return Result::Written;
    }
    switch (slot.cType) {
    case SQL_C_LONG: {
        const QVariant n = odbcmodules::SafeCLng(value);
        if (VbErrorValue::is(n))
            return Result::NotConverted;
        odbcmem::putD(slot.data, n.toInt());
        indicator = 4;
        return Result::Written;
    }
    case SQL_C_SBIGINT:
        return putBigInt(value, slot, indicator);
    case SQL_C_DOUBLE: {
        const QVariant d = odbcmodules::SafeCDbl(value);
        if (VbErrorValue::is(d))
            return Result::NotConverted;
        odbcmem::putF(slot.data, d.toDouble());
        indicator = 8;
        return Result::Written;
    }
    case SQL_C_CHAR:
        if (slot.decimal)
            return putDecimal(value, slot, indicator);
        return putText(value, slot, indicator, textFrom, clearText);
    case SQL_C_BINARY:
        return putText(value, slot, indicator, textFrom, clearText);
    case SQL_C_DATE:
    case SQL_C_TIME:
    case SQL_C_TIMESTAMP: {
        const QVariant d = odbcmodules::SafeCDate(value);
        if (VbErrorValue::is(d))
            return Result::NotConverted;
        const QDateTime dt = d.toDateTime();
        if (slot.cType == SQL_C_DATE) {
            putDate(slot.data, dt.date());
            indicator = 6;
        } else if (slot.cType == SQL_C_TIME) {
            putTime(slot.data, dt.time());
            indicator = 6;
        } else {
            putTimestamp(slot.data, dt);
            indicator = 16;
        }
        return Result::Written;
    }
    default:
        return Result::NoValueType;
    }
}

} // namespace ombodbc::detail
