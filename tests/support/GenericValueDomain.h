#pragma once
// The value domains of generic mode, held once, as the host's is
// (HostValueDomain.h): PostgreSQL's through psqlODBC, a column for every base
// type of pg_type that the driver describes as a type of its own (a type it
// does not know comes as the server's text, "unknown"), each with its limits
// and special values; and SQLite's, each of its storage classes (INTEGER,
// REAL, TEXT, BLOB, NULL) in columns of the types its driver describes. A
// value the program cannot hold exactly shows, copies and is written as the
// server's text, or is written empty and listed with its column, the value
// and why; a value the driver itself cannot give (`standIn` says what it gives
// instead) is checked as it comes.
#include "ValueDomain.h"

#include <QList>
#include <QString>

namespace GenericValueDomain {

using namespace ValueDomain;

// The grid's text of a value the provider could not deliver.
inline constexpr const char *unreadable = "++++++++";

// What a date or time field (dBASE, Paradox, a worksheet's date) says of a
// value that is the server's text.
inline constexpr const char *notAMoment = "is not a date or time";
// A number field's words for a text.
inline constexpr const char *notANumber = "is not a number";
// What the exports say of a value the provider could not deliver.
inline constexpr const char *notRead = "could not be read";

// psqlODBC's connection reaches the server's own PostgreSQL (the host
// stand-in's port), where the session's time zone is UTC.
inline const QList<Column> &postgresColumns()
{
    static const QList<Column> c {
        { "B", "boolean" },
        { "I2", "smallint" },
        { "I4", "integer" },
        { "I8", "bigint" },
        { "O", "oid" },
        { "X", "xid" },
        { "F4", "real" },
        { "F8", "double precision" },
        { "N", "numeric" },
        { "M", "money" },
        { "NM", "name" },
        { "C1", "\"char\"" },
        { "BP", "character(4)" },
        { "VC", "character varying(20)" },
        { "TX", "text" },
        { "BY", "bytea" },
        { "D", "date" },
        { "TM", "time" },
        { "TS", "timestamp" },
        { "TZ", "timestamp with time zone" },
        { "U", "uuid" },
        { "IP", "inet" },
        { "CI", "cidr" },
        { "MA", "macaddr" },
        { "XM", "xml" },
        { "IV", "interval" },
        { "RC", "refcursor" },
    };
    return c;
}

// A worksheet's first day.
inline constexpr const char *beforeSheet = "the first day a worksheet's date holds";
// A sheet's number cell (a double), and the digits it does not keep.
inline constexpr const char *sheetDigits = "more digits than a worksheet's number cell";
inline constexpr const char *lotusDigits = "more digits than a Lotus number cell";

// An integer of more digits than a double keeps: a sheet's cell holds its text.
inline QList<Kept> wideInteger(const char *digits)
{
    return { { Xlsx, digits, sheetDigits }, { Lotus, digits, lotusDigits } };
}

// NaN or an infinity: the number fields of `empty` are left empty, the sheets'
// cells take its text.
inline QList<Kept> nonFinite(const char *text, unsigned empty)
{
    const char *note = text[0] == 'N' ? "NaN is not a finite number"
        : text[0] == '-'              ? "-Infinity is not a finite number"
                                      : "Infinity is not a finite number";
    return { { empty, nullptr, note }, { Xlsx | Lotus, text, note } };
}

// A value that is the server's text where its column's type is a date or a
// number: the text files write it as it is; the typed fields are left empty
// and the sheets' cells take the text, each saying why.
inline QList<Kept> textKept(const char *text, const char *why)
{
    return { { Sqlite | Dbase | Paradox, nullptr, why }, { Xlsx | Lotus, text, why } };
}

// The largest double, whose fifteen digits the grid shows read as more than
// it: the binary targets keep the double itself, a dBASE number has no room
// for it, a sheet's cell takes its text.
inline QList<Kept> largestDouble()
{
    return { { Sqlite | Paradox | Lotus, "1.7976931348623157e+308" },
        { Dbase, nullptr, "too large for a dBASE number" }, { Xlsx, "1.7976931348623157e+308", sheetDigits } };
}

// A text of characters beyond the code pages of dBASE, Paradox and Lotus.
inline QList<Kept> unicodeKept()
{
    return { { Dbase, nullptr, "cannot be written in a dBASE file" },
        { Paradox, nullptr, "cannot be written in this Paradox table" }, { Lotus, nullptr, "code page 437" } };
}

inline const QList<Value> &postgresValues()
{
    static const QList<Value> v {
        { "boolean true", "B", "true", "True", nullptr, { { Sqlite | Paradox34, "1" }, { Dbase | Paradox5, "T" } } },
        { "boolean false", "B", "false", "False", nullptr, { { Sqlite | Paradox34, "0" }, { Dbase | Paradox5, "F" } } },
        { "smallint smallest", "I2", "-32768", "-32768", nullptr,
            { { Paradox, nullptr, "outside the Paradox short number's" } } },
        { "smallint largest", "I2", "32767", "32767" },
        { "integer smallest", "I4", "-2147483648", "-2147483648", nullptr,
            { { Paradox5, nullptr, "outside the Paradox long integer's range" } } },
        { "integer largest", "I4", "2147483647", "2147483647" },
        { "bigint smallest", "I8", "-9223372036854775808", "-9223372036854775808", nullptr,
            wideInteger("-9223372036854775808") },
        { "bigint largest", "I8", "9223372036854775807", "9223372036854775807", nullptr,
            wideInteger("9223372036854775807") },
        { "oid largest", "O", "4294967295", "4294967295" },
        { "xid largest", "X", "'4294967295'", "4294967295" },
        { "real 1.1", "F4", "1.1", "1.1" },
        { "real largest", "F4", "3.4028235e38", "3.402823E+38", nullptr,
            { { Dbase, nullptr, "too large for a dBASE number" } } },
        { "real NaN", "F4", "'NaN'", "NaN", nullptr, nonFinite("NaN", Sqlite | Dbase | Paradox) },
        { "double largest", "F8", "1.7976931348623157e308", "1.79769313486232E+308", nullptr, largestDouble() },
        { "double smallest step", "F8", "5e-324", "4.94065645841247E-324", nullptr,
            { { Dbase, nullptr, "has no digit within 10 decimal places" } } },
        { "double -Infinity", "F8", "'-Infinity'", "-Infinity", nullptr, nonFinite("-Infinity", Dbase | Paradox) },
        { "numeric NaN", "N", "'NaN'", "NaN", nullptr, nonFinite("NaN", Sqlite | Dbase) },
        { "numeric Infinity", "N", "'Infinity'", "Infinity", nullptr, nonFinite("Infinity", Dbase) },
        { "numeric 50 digits", "N", "99999999999999999999999999999999999999999999999999",
            "99999999999999999999999999999999999999999999999999", nullptr,
            { { Sqlite, nullptr, "more digits than a SQLite NUMERIC column keeps" },
                { Dbase, nullptr, "digits before the decimal point" },
                { Paradox, nullptr, "more than the 30 of the Paradox field" },
                { Xlsx, "99999999999999999999999999999999999999999999999999", sheetDigits },
                { Lotus, "99999999999999999999999999999999999999999999999999", lotusDigits } } },
        { "numeric 1e-130", "N", "1e-130",
            "0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
            "0000000000000000000000000001",
            nullptr,
            { { Dbase, nullptr, "decimal places" }, { Paradox, nullptr, "more than the 30 of the Paradox field" } } },
        { "money smallest", "M", "'-92233720368547758.08'", "-$92,233,720,368,547,758.08" },
        { "money largest", "M", "'92233720368547758.07'", "$92,233,720,368,547,758.07" },
        { "name of 63 characters", "NM", "repeat('n', 63)",
            "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn" },
        { "\"char\"", "C1", "'x'", "x" },
        { "character(4) padded", "BP", "'ab'", "ab" },
        { "varchar with quote and ampersand", "VC", "'a \"b\" & <c>'", "a \"b\" & <c>" },
        { "text empty", "TX", "''", "", nullptr, { { Dbase | Paradox | Xlsx, nullptr } } },
        { "text of other scripts", "TX", "'Ωmega ☃ 日本'", "Ωmega ☃ 日本", nullptr, unicodeKept() },
        { "bytea", "BY", "'\\x00ff10'::bytea", "00ff10" },
        // Dates: PostgreSQL's first and last days, its infinities, a day of
        // the common era's first year and of its last four-digit one.
        { "date 0001-01-01", "D", "'0001-01-01'", "0001-01-01", nullptr, { { Xlsx, "0001-01-01", beforeSheet } } },
        { "date 9999-12-31", "D", "'9999-12-31'", "9999-12-31" },
        { "date infinity", "D", "'infinity'", "infinity", nullptr, textKept("infinity", notAMoment) },
        { "date -infinity", "D", "'-infinity'", "-infinity", nullptr, textKept("-infinity", notAMoment) },
        { "date 4713-01-01 BC", "D", "'4713-01-01 BC'", "4713-01-01 BC", nullptr, {},
            "the date without its BC: psqlODBC's parse reads a date's first ten characters, and no reading tells it "
            "from 4713-01-01",
            "4713-01-01" },
        { "date 5874897-12-31", "D", "'5874897-12-31'", "5874897-12-31", nullptr, { { Every, nullptr, notRead } },
            "nothing of the date but its year's first four digits (psqlODBC reads four): it cannot be read",
            unreadable },
        // Times: the start and the end of the day, and a microsecond before it.
        { "time 00:00:00", "TM", "'00:00:00'", "00:00:00.000000" },
        { "time 23:59:59.999999", "TM", "'23:59:59.999999'", "23:59:59.999999" },
        { "time 24:00:00", "TM", "'24:00:00'", "24:00:00.000000", nullptr,
            { { Paradox5, nullptr, "a Paradox time field" } } },
        // Timestamps: the last moment of the year 9999 (which the driver
        // writes for infinity too), the infinities, days before the common era
        // and past the year 9999.
        { "timestamp 9999-12-31 23:59:59", "TS", "'9999-12-31 23:59:59'", "9999-12-31T23:59:59.000000" },
        { "timestamp infinity", "TS", "'infinity'", "infinity", nullptr, textKept("infinity", notAMoment) },
        { "timestamp -infinity", "TS", "'-infinity'", "-infinity", nullptr, textKept("-infinity", notAMoment) },
        { "timestamp 0044-03-15 12:00 BC", "TS", "'0044-03-15 12:00 BC'", "0044-03-15 12:00:00 BC", nullptr,
            textKept("0044-03-15 12:00:00 BC", notAMoment) },
        { "timestamp 4713-01-01 BC", "TS", "'4713-01-01 00:00:00 BC'", "4713-01-01 00:00:00 BC", nullptr,
            textKept("4713-01-01 00:00:00 BC", notAMoment) },
        { "timestamp 294276-12-31", "TS", "'294276-12-31 23:59:59.999999'", "294276-12-31 23:59:59.999999", nullptr,
            { { Every, nullptr, notRead } },
            "nothing of the timestamp but zeros (psqlODBC reads a year of four digits): it cannot be read",
            unreadable },
        { "timestamptz infinity", "TZ", "'infinity'", "infinity", nullptr, textKept("infinity", notAMoment) },
        { "timestamptz in the session's zone", "TZ", "'2020-01-01 12:00:00+05'", "2020-01-01 07:00:00+00", nullptr, {},
            "the moment in the session's time zone without its offset: psqlODBC drops a timestamp's zone",
            "2020-01-01T07:00:00.000000" },
        // The server writes a uuid in small letters; psqlODBC's text has capitals.
        { "uuid", "U", "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'", "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11" },
        { "inet", "IP", "'2001:db8::1/128'", "2001:db8::1" },
        { "cidr", "CI", "'10.0.0.0/8'", "10.0.0.0/8" },
        { "macaddr", "MA", "'08:00:2b:01:02:03'", "08:00:2b:01:02:03" },
        { "xml", "XM", "'<a b=\"1\">&amp;</a>'", "<a b=\"1\">&amp;</a>" },
        // Intervals as the server writes them (the driver gives its text).
        { "interval of 178000000 years back", "IV", "'-178000000 years'", "-178000000 years" },
        { "interval of days, hours and a fraction", "IV", "'1 day 02:03:04.5'", "1 day 02:03:04.5" },
        { "refcursor", "RC", "'a cursor'", "a cursor" },
    };
    return v;
}

// SQLite's storage classes in the columns its driver describes: an INTEGER
// column (and a BOOLEAN one, which is one to SQLite), a REAL and a NUMERIC
// one, TEXT, BLOB, and the dates and times SQLite keeps as whatever they were
// given.
inline const QList<Column> &sqliteColumns()
{
    static const QList<Column> c {
        { "I", "INTEGER" },
        { "R", "REAL" },
        { "NU", "NUMERIC" },
        { "T", "TEXT" },
        { "BL", "BLOB" },
        { "D", "DATE" },
        { "TM", "TIME" },
        { "TS", "TIMESTAMP" },
    };
    return c;
}

inline const QList<Value> &sqliteValues()
{
    static const QList<Value> v {
        { "INTEGER smallest", "I", "-9223372036854775808", "-9223372036854775808", nullptr,
            wideInteger("-9223372036854775808") },
        { "INTEGER largest", "I", "9223372036854775807", "9223372036854775807", nullptr,
            wideInteger("9223372036854775807") },
        { "REAL in an INTEGER column", "I", "1.75", "1.75", nullptr, { { Dbase, "2" } } },
        { "TEXT in an INTEGER column", "I", "'twelve'", "twelve", nullptr, textKept("twelve", notANumber) },
        { "BLOB in an INTEGER column", "I", "X'00FF'", "00ff", nullptr, textKept("00ff", notANumber) },
        // A REAL past 2^53: SQLite keeps 9223372036854775808 and writes it
        // with fifteen digits, as its driver gives it.
        { "REAL past 2^53", "R", "9223372036854775808.0", "9.22337203685478E+18" },
        { "REAL past 2^53 in an INTEGER column", "I", "9223372036854775808.0", "9.22337203685478E+18", nullptr,
            { { Sqlite, nullptr, "more digits than a SQLite NUMERIC column keeps" },
                { Xlsx, "9223372036854780000", sheetDigits }, { Lotus, "9223372036854780000", lotusDigits } } },
        { "REAL of fifteen digits", "R", "0.1", "0.1" },
        { "REAL largest", "R", "1.7976931348623157e308", "1.79769313486232E+308", nullptr, largestDouble() },
        { "REAL infinity", "R", "9e999", "Infinity", nullptr, nonFinite("Infinity", Dbase | Paradox) },
        // A REAL column makes an integer a REAL; a NUMERIC one keeps it whole.
        { "INTEGER in a REAL column", "R", "123456789012345678", "1.23456789012346E+17" },
        { "INTEGER in a NUMERIC column", "NU", "123456789012345678", "123456789012345678", nullptr,
            wideInteger("123456789012345678") },
        { "NUMERIC past 2^53", "NU", "9223372036854775808.5", "9.22337203685478E+18" },
        { "TEXT", "T", "'Ωmega ☃ 日本 \"&<>'", "Ωmega ☃ 日本 \"&<>", nullptr, unicodeKept() },
        { "BLOB", "BL", "X'0001FEFF'", "0001feff" },
        { "DATE", "D", "'2024-02-29'", "2024-02-29" },
        { "DATE that is no day", "D", "'2024-02-30'", "2024-02-30", nullptr, textKept("2024-02-30", notAMoment) },
        { "DATE of a text", "D", "'someday'", "someday", nullptr, textKept("someday", notAMoment) },
        { "DATE with a time", "D", "'2024-02-29 12:00:00'", "2024-02-29 12:00:00", nullptr,
            { { Dbase | Paradox, nullptr, "is not a date alone" } } },
        { "DATE as a Julian day", "D", "2460369.5", "2460369.5", nullptr, textKept("2460369.5", notAMoment) },
        { "TIME", "TM", "'23:59:59'", "23:59:59" },
        { "TIME of microseconds", "TM", "'12:00:00.123456'", "12:00:00.123456" },
        { "TIME with a zone", "TM", "'12:00:00+02:00'", "12:00:00+02:00", nullptr,
            textKept("12:00:00+02:00", notAMoment) },
        { "TIMESTAMP", "TS", "'2024-02-29 23:59:59.123456'", "2024-02-29T23:59:59.123456" },
        { "TIMESTAMP in UTC", "TS", "'2024-02-29T23:59:59Z'", "2024-02-29T23:59:59Z", nullptr,
            textKept("2024-02-29T23:59:59Z", notAMoment) },
        { "TIMESTAMP as Unix time", "TS", "1709251199", "1709251199", nullptr, textKept("1709251199", notAMoment) },
        { "TIMESTAMP infinity", "TS", "'infinity'", "infinity", nullptr, textKept("infinity", notAMoment) },
    };
    return v;
}

} // namespace GenericValueDomain
