#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <QByteArray>

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <optional>

namespace omb {

// psqlODBC parses every date and timestamp the server sends into fields of its
// own and writes those, as a structure or as text, for whatever C type is
// asked: the server's own text never reaches the program. Where its parse
// fails (a year past 9999, a date's infinity) the structure holds a day it
// made up (the year's first four digits with today's month and day) while its
// text keeps zeros for the fields it could not read, and a timestamp's
// -infinity comes as a year before PostgreSQL's first (4713 BC). So on such a
// driver dates and timestamps are read as its text (whether a result column, a
// procedure's output parameter) and turned into the structure here, and a
// value it cannot hold is refused rather than shown as a day the server never
// sent. Two lies no reading tells apart stay: a timestamp's infinity comes as
// 9999-12-31 23:59:59, and a date's BC is dropped.

// Whether the connection's driver is one whose date and timestamp structures
// must be read as its text (psqlODBC).
OMB_RUNTIME_EXPORT bool datesReadAsText(SQLHDBC connection);

// The driver's text of a date or timestamp as the structure: "YYYY-MM-DD", and
// for a timestamp " HH:MM:SS" with up to nine digits of a second, a zone the
// driver's structure ignores too, and " BC" (out.year negative: -1 is 1 BC, as
// QDate counts). False, out zeroed, for any other text and for a day that is
// not one.
OMB_RUNTIME_EXPORT bool structFromDriverText(const char *p, std::ptrdiff_t n, TIMESTAMP_STRUCT &out);

// What the driver's text of a value of a date or timestamp column (dateColumn:
// a date) tells of the server's value, for a reader that shows every value as
// the server gives it:
// - Struct: a day (and time) of the years 1 to 9999, in t;
// - ServerText: a value no structure of those years holds, as the server
//   wrote it: a timestamp before the first year, whose text the driver keeps
//   ("0044-03-15 12:00:00 BC"), and the infinities;
// - Ask: a text the driver made up for a value it could not read (zeros for
//   the fields it did not get, a year before 4713 BC for -infinity, or
//   9999-12-31 23:59:59, which it writes for a timestamp's infinity as for that
//   moment itself): the value read as a number tells which (answerDriverDate);
// - Unreadable: a value the driver gives no more of than the leading digits
//   of a year past 9999.
// A date's BC is dropped by the driver's own parse before any text is made:
// no reading tells 4713-01-01 BC from 4713-01-01.
struct DriverDateText
{
    enum class Kind : unsigned char { Struct, ServerText, Ask, Unreadable };
    Kind kind = Kind::Ask;
    TIMESTAMP_STRUCT t {};
    QByteArray text;
};
OMB_RUNTIME_EXPORT DriverDateText readDriverDateText(const char *p, std::ptrdiff_t n, bool dateColumn);

// Settles a reading of Kind::Ask with the number the driver reads from the
// server's own text when the value is asked for as a double (none: it could
// not): its infinities are the texts "infinity" and "-infinity"; 9999 is that
// year's last moment itself; anything else a value the driver cannot give.
OMB_RUNTIME_EXPORT void answerDriverDate(DriverDateText &reading, std::optional<double> number);

// Room for the longest text the driver writes for either, with its closing zero.
inline constexpr SQLLEN driverDateTextBytes = 48;

} // namespace omb
