#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <QByteArray>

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
        Timestamp, // a TIMESTAMP_STRUCT (of a time of day where timeOfDay says so)
        Text, // characters as they stand, size bytes the driver gave as UTF-8
        DecimalText, // a number's exact digits as the driver wrote them, blanks and all
        DateText, // a date (dateOnly) or timestamp written by the driver as text
        Binary, // bytes as they stand
        IntegerText, // a value of an integer column written by the driver as text (readNumberText)
        RealText // a value of a floating-point column written by the driver as text
    };
    Kind kind = Kind::None;
    bool dateOnly = false;
    // A Timestamp that holds a TIME column's value, read through the timestamp
    // structure for its fraction (which the time structure has no room for):
    // its date is none of the value's.
    bool timeOfDay = false;
    // A Timestamp's digits of a second as the column's type has them (its
    // scale as the driver describes it); -1 where the driver tells none.
    signed char fractionDigits = -1;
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
    // The digits of a second the text gives: past three, msec is rounded and
    // only the exact form (AdoTimestamp::fromText) keeps them; they stand at
    // fraction, as the text has them.
    int fractionDigits = 0;
    const char *fraction = nullptr;
};
OMB_RUNTIME_EXPORT bool readDateTimeText(const char *p, std::ptrdiff_t n, bool withTime, AdoDateTimeText &out);
// The same for a time of day alone, "HH:MM:SS[.f...]" (hasTime set).
OMB_RUNTIME_EXPORT bool readTimeOfDayText(const char *p, std::ptrdiff_t n, AdoDateTimeText &out);

// A value of a numeric column that a driver wrote as text, where the database
// keeps every value as it was given whatever the column's declared type
// (SQLite): its driver converts to a bound number without a warning, 1.75 in
// an INTEGER column to 1 and a text to NULL. Read as text it is what is
// stored: an integer (every integer the driver writes in an integer column,
// and in a floating-point one those a double would round), a floating-point
// number (the driver's own conversion of the same text; "Inf" and "-Inf" its
// infinities), or the text itself, which keeps the digits of an integer
// beyond 64 bits.
struct AdoNumberText
{
    enum class Kind : unsigned char { Integer, Real, Text };
    Kind kind = Kind::Text;
    long long integer = 0;
    double real = 0;
};
OMB_RUNTIME_EXPORT AdoNumberText readNumberText(const char *p, std::ptrdiff_t n, bool integerColumn);

// Whether an integer of a floating-point column is read as the double it
// equals: where the double and VB's fifteen digits both keep it exactly. A
// larger one stays the 64-bit integer it is.
inline bool integerReadsAsDouble(long long v)
{
    return v > -1000000000000000LL && v < 1000000000000000LL;
}

// SQLite's driver writes a blob kept in a number or text column as SQL's
// literal X'00FF'. True for a text of that form exactly, with the bytes it
// spells in *bytes (when given).
OMB_RUNTIME_EXPORT bool readBlobLiteral(const char *p, std::ptrdiff_t n, QByteArray *bytes);
