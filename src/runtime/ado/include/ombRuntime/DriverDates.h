#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <sql.h>
#include <sqlext.h>

#include <cstddef>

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

// Room for the longest text the driver writes for either, with its closing zero.
inline constexpr SQLLEN driverDateTextBytes = 48;

} // namespace omb
