#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QTime>
#include <QVariant>

#include <cstdint>
#include <optional>

struct AdoFieldBytes;

// A timestamp, or a time of day, with its fraction as the server gave it:
// PostgreSQL and DB2 give microseconds, which a QDateTime or QTime rounds to
// milliseconds. A field's value stays the QDateTime (QTime) every reader of
// values knows; the readers that write a value as text (the result grid, its
// copies, the text exports) ask for this form (AdoRecordset::fieldExactValue)
// and write the digits the column's type has, every value of a column alike.
struct AdoTimestamp
{
    QDate date; // none (a null QDate) for a time of day
    std::uint32_t nanoseconds = 0; // 0 to 999999999
    unsigned char hour = 0, minute = 0, second = 0;
    // Digits of the fraction the column's type has (0 to 9); -1: as many as
    // the value needs (six, or nine where the nanoseconds are not whole
    // microseconds). A fraction with more digits than the type says is written
    // with all of them: a digit given is never lost.
    signed char digits = -1;

    // Only a fraction with digits beyond the milliseconds needs this form
    // where the column's type says nothing of its digits.
    static bool needed(std::uint32_t nanoseconds) { return nanoseconds % 1000000 != 0; }
    // A fraction as a QDateTime keeps it: rounded to milliseconds, held below a second.
    static int milliseconds(std::uint32_t nanoseconds)
    {
        const std::uint32_t ms = (nanoseconds + 500000) / 1000000;
        return int(ms > 999 ? 999 : ms);
    }
    // The value of a bound or kept TIMESTAMP_STRUCT, where it needs this form:
    // every value of a column whose type has digits of a second, and where
    // the type tells none a fraction beyond the milliseconds.
    OMB_RUNTIME_EXPORT static std::optional<AdoTimestamp> fromBytes(const AdoFieldBytes &b);
    bool isTimeOfDay() const { return date.isNull(); }
    // As the field's value reads it: the fraction rounded to milliseconds.
    OMB_RUNTIME_EXPORT QTime time() const;
    OMB_RUNTIME_EXPORT QDateTime toDateTime() const;
    // The field's value: the QTime of a time of day, else the QDateTime.
    OMB_RUNTIME_EXPORT QVariant value() const;
    // The digits the fraction is written with (see digits).
    OMB_RUNTIME_EXPORT int fractionDigits() const;
    // The fraction's digits, without the point (fractionDigits() of them, at
    // most nine). Writes them at p; returns the end.
    OMB_RUNTIME_EXPORT char *putFraction(char *p) const;
    // "hh:mm:ss" and the point and fraction where it has digits; returns the end (at most 18 characters).
    OMB_RUNTIME_EXPORT char *putIsoTime(char *p) const;
    // "yyyy-MM-dd hh:mm:ss.ffffff" (ISO with a blank, as text exports write
    // it), "hh:mm:ss.ffffff" for a time of day.
    OMB_RUNTIME_EXPORT QString isoText(char separator = ' ') const;
    bool operator==(const AdoTimestamp &o) const
    {
        return date == o.date && hour == o.hour && minute == o.minute && second == o.second
            && nanoseconds == o.nanoseconds && digits == o.digits;
    }
};
Q_DECLARE_METATYPE(AdoTimestamp)
