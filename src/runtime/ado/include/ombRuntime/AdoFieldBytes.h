#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <cstddef>

// A field's value on the current row of a server cursor as the provider's bound
// buffer holds it, read in place: what a reader that turns millions of values
// into text or copies them elsewhere needs, without a QVariant per value.
struct AdoFieldBytes
{
    enum class Kind : unsigned char {
        None, // not at hand as bytes: read the field's value instead
        Null, // a database NULL
        Int32, // an SQLINTEGER at data
        Int64, // an SQLBIGINT
        Float, // an SQLREAL
        Double, // an SQLDOUBLE
        Date, // a DATE_STRUCT
        Time, // a TIME_STRUCT
        Timestamp, // a TIMESTAMP_STRUCT
        Text, // characters as they stand, size bytes the driver gave as UTF-8
        DecimalText, // a number's exact digits as the driver wrote them, blanks and all
        DateText // a date (dateOnly) or timestamp written by the driver as text
    };
    Kind kind = Kind::None;
    bool dateOnly = false;
    const char *data = nullptr;
    std::ptrdiff_t size = 0; // bytes at data
};

// The fields of a date or timestamp a driver wrote as text in the shapes the
// cursor reads directly: "YYYY-MM-DD" and, withTime, "YYYY-MM-DD HH:MM:SS[.f...]"
// (or T for the blank), the fraction rounded to milliseconds. False for any
// other text. The fields are digits where digits belong, not yet checked
// against the calendar or the clock: each reader applies its own range.
struct AdoDateTimeText
{
    int year = 0, month = 0, day = 0;
    bool hasTime = false;
    int hour = 0, minute = 0, second = 0, msec = 0;
};
OMB_RUNTIME_EXPORT bool readDateTimeText(const char *p, std::ptrdiff_t n, bool withTime, AdoDateTimeText &out);
