#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QTime>

#include <cstdint>
#include <optional>

struct AdoFieldBytes;

// A timestamp whose fraction has digits beyond the milliseconds a QDateTime
// keeps (PostgreSQL and DB2 give microseconds): the date and time to the
// second, and the fraction in nanoseconds. A field's value stays the
// QDateTime every reader of values knows; the readers that write a value as
// text (the result grid, its copies, the text exports) ask for this form
// (AdoRecordset::fieldExactValue) and write every digit.
struct AdoTimestamp
{
    QDate date;
    int hour = 0, minute = 0, second = 0;
    std::uint32_t nanoseconds = 0; // 0 to 999999999

    // Only a fraction with digits beyond the milliseconds needs this form.
    static bool needed(std::uint32_t nanoseconds) { return nanoseconds % 1000000 != 0; }
    // A fraction as a QDateTime keeps it: rounded to milliseconds, held below a second.
    static int milliseconds(std::uint32_t nanoseconds)
    {
        const std::uint32_t ms = (nanoseconds + 500000) / 1000000;
        return int(ms > 999 ? 999 : ms);
    }
    // The value of a bound or kept TIMESTAMP_STRUCT, where its fraction needs this form.
    OMB_RUNTIME_EXPORT static std::optional<AdoTimestamp> fromBytes(const AdoFieldBytes &b);
    // As the field's value reads it: the fraction rounded to milliseconds.
    OMB_RUNTIME_EXPORT QDateTime toDateTime() const;
    // The fraction's digits, without the point: six where the nanoseconds are
    // whole microseconds, else nine. Writes them at p; returns the end.
    OMB_RUNTIME_EXPORT char *putFraction(char *p) const;
    // "yyyy-MM-dd hh:mm:ss.ffffff" (ISO with a blank, as text exports write it).
    OMB_RUNTIME_EXPORT QString isoText(char separator = ' ') const;
    bool operator==(const AdoTimestamp &o) const
    {
        return date == o.date && hour == o.hour && minute == o.minute && second == o.second
            && nanoseconds == o.nanoseconds;
    }
};
Q_DECLARE_METATYPE(AdoTimestamp)
