#pragma once
// The host's value domain, held once: every kind of value DB2 for i keeps
// (IBM's data types: the end of the day, the first and last days, timestamps
// of 0 to 12 digits of a second, decimals of 63 digits, DECFLOAT, BIGINT's
// limits, GRAPHIC and VARGRAPHIC, BINARY, BLOB, CLOB, DBCLOB, NULL), each with
// the column type that holds it, the value as the host gives it, and what
// every path the program shows or writes it through must give: the result
// grid's text (also its copy, its print, the property sheet), the cross-tab's
// heading, and for each export target what it writes, or the reason it gives
// where its own type cannot hold the value.
//
// Texts are those of the C locale (ISO dates and times). The stand-in of the
// host (PostgreSQL) keeps most of these values as the host does; where it
// keeps another value, `standIn` says what it keeps instead, and the paths
// are checked with the value it gives (`standInShows`).

#include "ValueDomain.h"

#include <QList>
#include <QString>

namespace HostValueDomain {

using namespace ValueDomain;

inline const QList<Column> &columns()
{
    static const QList<Column> c {
        { "T", "TIME" },
        { "D", "DATE" },
        { "TS0", "TIMESTAMP(0)" },
        { "TS6", "TIMESTAMP(6)" },
        { "TS12", "TIMESTAMP(12)" },
        { "DEC", "DECIMAL(63,12)" },
        { "DEC0", "DECIMAL(63,0)" },
        { "NUM", "NUMERIC(63,62)" },
        { "DF", "DECFLOAT(34)" },
        { "BI", "BIGINT" },
        { "G", "GRAPHIC(4)" },
        { "VG", "VARGRAPHIC(10)" },
        { "BIN", "BINARY(4)" },
        { "VB", "VARBINARY(10)" },
        { "BL", "BLOB(1M)" },
        { "CL", "CLOB(1M)" },
        { "DB", "DBCLOB(1M)" },
    };
    return c;
}

// A worksheet's date holds no day before 1900-01-01: such a day is a text cell.
inline constexpr const char *beforeSheet = "the first day a worksheet's date holds";

inline const QList<Value> &values()
{
    static const QList<Value> v {
        // Times: the start and the end of the day, and the last second before it.
        { "TIME 00:00:00", "T", "TIME '00:00:00'", "00:00:00" },
        { "TIME 23:59:59", "T", "TIME '23:59:59'", "23:59:59" },
        { "TIME 24:00:00", "T", "TIME '24:00:00'", "24:00:00", nullptr,
            { { Paradox5, nullptr, "a Paradox time field" } } },
        // The calendar's first and last days.
        { "DATE 0001-01-01", "D", "DATE '0001-01-01'", "0001-01-01", nullptr, { { Xlsx, "0001-01-01", beforeSheet } } },
        { "DATE 9999-12-31", "D", "DATE '9999-12-31'", "9999-12-31" },
        { "TIMESTAMP(0) 0001-01-01 00:00:00", "TS0", "TIMESTAMP '0001-01-01 00:00:00'", "0001-01-01", nullptr,
            { { Xlsx, "0001-01-01", beforeSheet } } },
        { "TIMESTAMP(0) 9999-12-31 23:59:59", "TS0", "TIMESTAMP '9999-12-31 23:59:59'", "9999-12-31T23:59:59" },
        { "TIMESTAMP(6) 9999-12-31 23:59:59.999999", "TS6", "TIMESTAMP '9999-12-31 23:59:59.999999'",
            "9999-12-31T23:59:59.999999" },
        { "TIMESTAMP(6) 0001-01-01 00:00:00.000001", "TS6", "TIMESTAMP '0001-01-01 00:00:00.000001'",
            "0001-01-01T00:00:00.000001", nullptr, { { Xlsx, "0001-01-01T00:00:00.000001", beforeSheet } } },
        // Summer time: a moment many local clocks skip (Europe/Berlin's last
        // Sunday of March) is a timestamp like any other to the host.
        { "TIMESTAMP(6) in a skipped hour", "TS6", "TIMESTAMP '2024-03-31 02:30:00.000000'",
            "2024-03-31T02:30:00.000000" },
        { "TIMESTAMP(0) in a skipped hour", "TS0", "TIMESTAMP '2024-03-31 02:30:00'", "2024-03-31T02:30:00" },
        // DB2's twelve digits of a second.
        { "TIMESTAMP(12) 12 digits", "TS12", "TIMESTAMP '2024-02-29 23:59:59.123456789012'",
            "2024-02-29T23:59:59.123456789012", nullptr, {},
            "six digits of a second at most (PostgreSQL's timestamp), the others cut", "2024-02-29T23:59:59.123456" },
        // Decimals of 63 digits.
        { "DECIMAL(63,12) largest", "DEC", "999999999999999999999999999999999999999999999999999.999999999999",
            "999999999999999999999999999999999999999999999999999.999999999999", nullptr,
            { { Sqlite, nullptr, "more digits than a SQLite NUMERIC column keeps" },
                { Xlsx, "999999999999999999999999999999999999999999999999999.999999999999",
                    "more digits than a worksheet's number cell" },
                { Lotus, "999999999999999999999999999999999999999999999999999.999999999999",
                    "more digits than a Lotus number cell" } },
            nullptr, nullptr, nullptr, "1,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000" },
        { "DECIMAL(63,12) smallest step", "DEC", "-0.000000000001", "-0.000000000001", nullptr, {}, nullptr, nullptr,
            nullptr, "0" },
        { "DECIMAL(63,0) 63 digits", "DEC0", "-999999999999999999999999999999999999999999999999999999999999999",
            "-999999999999999999999999999999999999999999999999999999999999999", nullptr,
            { { Sqlite, nullptr, "more digits than a SQLite NUMERIC column keeps" },
                { Xlsx, "-999999999999999999999999999999999999999999999999999999999999999",
                    "more digits than a worksheet's number cell" },
                { Lotus, "-999999999999999999999999999999999999999999999999999999999999999",
                    "more digits than a Lotus number cell" } },
            nullptr, nullptr, nullptr,
            "-999,999,999,999,999,999,999,999,999,999,999,999,999,999,999,999,999,999,999,999,999" },
        { "NUMERIC(63,62) 63 digits", "NUM", "9.99999999999999999999999999999999999999999999999999999999999999",
            "9.99999999999999999999999999999999999999999999999999999999999999", nullptr,
            { { Sqlite, nullptr, "more digits than a SQLite NUMERIC column keeps" },
                { Xlsx, "9.99999999999999999999999999999999999999999999999999999999999999",
                    "more digits than a worksheet's number cell" },
                { Lotus, "9.99999999999999999999999999999999999999999999999999999999999999",
                    "more digits than a Lotus number cell" } },
            nullptr, nullptr, nullptr, "10" },
        // DECFLOAT(34): 34 digits and its special values.
        { "DECFLOAT 34 digits", "DF", "1234567890123456789012345678901234", "1234567890123456789012345678901234",
            nullptr,
            { { Sqlite, nullptr, "more digits than a SQLite NUMERIC column keeps" },
                { Dbase, nullptr, "digits before the decimal point" },
                { Paradox, nullptr, "more than the 30 of the Paradox field" },
                { Xlsx, "1234567890123456789012345678901234", "more digits than a worksheet's number cell" },
                { Lotus, "1234567890123456789012345678901234", "more digits than a Lotus number cell" } },
            nullptr, nullptr, nullptr, "1,234,567,890,123,456,789,012,345,678,901,234" },
        { "DECFLOAT 1.5", "DF", "1.5", "1.5", nullptr, {}, nullptr, nullptr, nullptr, "2" },
        { "DECFLOAT NaN", "DF", "CAST('NaN' AS DECFLOAT(34))", "NaN", nullptr,
            { { Sqlite, nullptr, "NaN is not a finite number" }, { Dbase, nullptr, "NaN is not a finite number" },
                { Xlsx, "NaN", "NaN is not a finite number" }, { Lotus, "NaN", "NaN is not a finite number" } },
            nullptr, nullptr, nullptr, "NaN" },
        { "DECFLOAT -Infinity", "DF", "CAST('-Infinity' AS DECFLOAT(34))", "-Infinity", nullptr,
            { { Dbase, nullptr, "-Infinity is not a finite number" },
                { Xlsx, "-Infinity", "-Infinity is not a finite number" },
                { Lotus, "-Infinity", "-Infinity is not a finite number" } },
            nullptr, nullptr, nullptr, "-Infinity" },
        // BIGINT's limits.
        { "BIGINT largest", "BI", "9223372036854775807", "9223372036854775807", nullptr,
            { { Xlsx, "9223372036854775807", "more digits than a worksheet's number cell" },
                { Lotus, "9223372036854775807", "more digits than a Lotus number cell" } },
            nullptr, nullptr, nullptr, "9,223,372,036,854,775,807" },
        { "BIGINT smallest", "BI", "-9223372036854775808", "-9223372036854775808", nullptr,
            { { Xlsx, "-9223372036854775808", "more digits than a worksheet's number cell" },
                { Lotus, "-9223372036854775808", "more digits than a Lotus number cell" } },
            nullptr, nullptr, nullptr, "-9,223,372,036,854,775,808" },
        // Double-byte texts; a fixed width's padding is no part of the value.
        { "GRAPHIC Latin", "G", "CAST('AB' AS GRAPHIC(4))", "AB" },
        { "GRAPHIC Kanji", "G", "CAST('日本' AS GRAPHIC(4))", "日本", nullptr,
            { { Dbase, nullptr, "cannot be written in a dBASE file" },
                { Paradox, nullptr, "cannot be written in this Paradox table" },
                { Lotus, nullptr, "code page 437" } } },
        // (A cross-tab heading is its value trimmed.)
        { "VARGRAPHIC trailing blanks", "VG", "CAST('日本語  ' AS VARGRAPHIC(10))", "日本語  ", "日本語",
            { { Dbase, nullptr, "cannot be written in a dBASE file" },
                { Paradox, nullptr, "cannot be written in this Paradox table" },
                { Lotus, nullptr, "code page 437" } } },
        // Binary strings, shown as the hexadecimal of their bytes.
        { "BINARY(4)", "BIN", "CAST(X'00FF' AS BINARY(4))", "00ff0000", nullptr, {},
            "the bytes as given, not padded to the column's width with X'00'", "00ff" },
        { "VARBINARY", "VB", "CAST(X'00FF10' AS VARBINARY(10))", "00ff10" },
        { "BLOB", "BL", "BLOB(X'0001FEFF')", "0001feff" },
        // Large objects of characters.
        { "CLOB", "CL", "CLOB('line one, and a quote \" and an ampersand &')",
            "line one, and a quote \" and an ampersand &" },
        { "DBCLOB", "DB", "DBCLOB('日本語のテキスト')", "日本語のテキスト", nullptr,
            { { Dbase, nullptr, "cannot be written in a dBASE file" },
                { Paradox, nullptr, "cannot be written in this Paradox table" },
                { Lotus, nullptr, "code page 437" } } },
    };
    return v;
}

} // namespace HostValueDomain
