#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QTime>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <optional>

struct AdoFieldBytes;

// A timestamp, or a time of day, exactly as the server gave it. A QDateTime or
// QTime holds most values, and a field's value stays the QDateTime (QTime)
// every reader of values knows; this form keeps what they cannot hold:
// - the fraction past the milliseconds (PostgreSQL and DB2 give microseconds,
//   DB2's TIMESTAMP(12) picoseconds), which a QDateTime rounds;
// - the host's end of the day, 24:00:00, which DB2 keeps apart from 00:00:00
//   of the next day and no QTime holds;
// - a moment the local clock skips (the hour a change to summer time leaves
//   out), which a QDateTime in local time does not hold though the server's
//   timestamps, kept without a zone, do.
// The readers that write a value as text (the result grid, its copies, the
// text exports) ask for this form (AdoRecordset::fieldExactValue) and write the
// digits the column's type has, every value of a column alike; a field whose
// value no QDateTime or QTime holds gives this form as its value too (value()).
struct AdoTimestamp
{
    QDate date; // none (a null QDate) for a time of day
    std::uint32_t nanoseconds = 0; // the fraction's first nine digits, 0 to 999999999
    std::uint16_t picoseconds = 0; // its tenth to twelfth digits, 0 to 999
    unsigned char hour = 0, minute = 0, second = 0; // hour 24 only at 24:00:00, the end of the day
    // Digits of the fraction the column's type has (0 to 12); -1: as many as
    // the value needs (six, nine or twelve). A fraction with more digits than
    // the type says is written with all of them: a digit given is never lost.
    signed char digits = -1;

    static constexpr int MaxDigits = 12;
    // Room for putIsoTime's text: "hh:mm:ss." and twelve digits.
    static constexpr int IsoTimeChars = 24;

    // Only a fraction with digits beyond the milliseconds needs this form
    // where the column's type says nothing of its digits.
    static bool needed(std::uint32_t nanoseconds) { return nanoseconds % 1000000 != 0; }
    // A fraction as a QDateTime keeps it: rounded to milliseconds, held below a second.
    static int milliseconds(std::uint32_t nanoseconds)
    {
        const std::uint32_t ms = (nanoseconds + 500000) / 1000000;
        return int(ms > 999 ? 999 : ms);
    }
    // Whether the fields are a time of day (and, with a date, a moment) as the
    // host has them: hours 0 to 23, or 24:00:00 with no fraction.
    static bool validTime(int hour, int minute, int second, std::uint64_t fraction = 0)
    {
        if (hour == 24)
            return minute == 0 && second == 0 && fraction == 0;
        return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
    }
    // The value of a bound or kept TIMESTAMP_STRUCT, where it needs this form:
    // every value of a column whose type has digits of a second, where the
    // type tells none a fraction beyond the milliseconds, and any value that
    // no QDateTime (QTime) holds.
    OMB_RUNTIME_EXPORT static std::optional<AdoTimestamp> fromBytes(const AdoFieldBytes &b);
    // A time of day (timeOfDay) or a timestamp as a driver writes it as text:
    // "hh:mm:ss", or "yyyy-mm-dd" with " hh:mm:ss" (or a T, or DB2's
    // "yyyy-mm-dd-hh.mm.ss"), with a point and one to twelve digits of a
    // second; a timestamp of the date alone is its midnight. digits is the
    // number of fraction digits the text gives. Nothing for any other text,
    // and for a day or time that is none.
    OMB_RUNTIME_EXPORT static std::optional<AdoTimestamp> fromText(const char *p, std::ptrdiff_t n, bool timeOfDay);
    bool isTimeOfDay() const { return date.isNull(); }
    // The fraction's twelve digits as one number (picoseconds).
    std::uint64_t fraction12() const { return std::uint64_t(nanoseconds) * 1000 + picoseconds; }
    // Picoseconds since the start of the day (24:00:00 is the whole day).
    std::uint64_t picosecondsOfDay() const
    {
        return (std::uint64_t(hour) * 3600 + std::uint64_t(minute) * 60 + second) * 1000000000000ull + fraction12();
    }
    // As the field's value reads it: the fraction rounded to milliseconds
    // (invalid for 24:00:00).
    OMB_RUNTIME_EXPORT QTime time() const;
    OMB_RUNTIME_EXPORT QDateTime toDateTime() const;
    // The field's value: the QTime of a time of day, else the QDateTime; this
    // form itself where neither holds the value (24:00:00, a moment the local
    // clock skips).
    OMB_RUNTIME_EXPORT QVariant value() const;
    // The digits the fraction is written with (see digits).
    OMB_RUNTIME_EXPORT int fractionDigits() const;
    // The fraction's digits, without the point (fractionDigits() of them, at
    // most twelve). Writes them at p; returns the end.
    OMB_RUNTIME_EXPORT char *putFraction(char *p) const;
    // "hh:mm:ss" and the point and fraction where it has digits; returns the
    // end (at most IsoTimeChars characters).
    OMB_RUNTIME_EXPORT char *putIsoTime(char *p) const;
    // "yyyy-MM-dd hh:mm:ss.ffffff" (ISO with a blank, as text exports write
    // it), "hh:mm:ss.ffffff" for a time of day.
    OMB_RUNTIME_EXPORT QString isoText(char separator = ' ') const;
    bool operator==(const AdoTimestamp &o) const
    {
        return date == o.date && hour == o.hour && minute == o.minute && second == o.second
            && nanoseconds == o.nanoseconds && picoseconds == o.picoseconds && digits == o.digits;
    }
};
Q_DECLARE_METATYPE(AdoTimestamp)
