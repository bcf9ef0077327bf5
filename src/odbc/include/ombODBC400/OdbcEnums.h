#pragma once

// ODBC SQL type codes as the classes report them: the ODBC 2 codes, so dates
// are 9, times 10 and timestamps 11 whatever the driver says.
enum ODBCTypes {
    odtSQL_CHAR = 1,
    odtSQL_NUMERIC = 2,
    odtSQL_DECIMAL = 3,
    odtSQL_INTEGER = 4,
    odtSQL_SMALLINT = 5,
    odtSQL_FLOAT = 6,
    odtSQL_REAL = 7,
    odtSQL_double = 8,
    odtSQL_VARCHAR = 12,
    odtSQL_TYPE_MIN = 1,
    odtSQL_TYPE_NULL = 0,
    odtSQL_TYPE_MAX = 12,
    odtSQL_DATE = 9,
    odtSQL_TIME = 10,
    odtSQL_TIMESTAMP = 11,
    odtSQL_LONGVARCHAR = -1,
    odtSQL_BINARY = -2,
    odtSQL_VARBINARY = -3,
    odtSQL_LONGVARBINARY = -4,
    odtSQL_BIGINT = -5,
    odtSQL_TINYINT = -6,
    odtSQL_BIT = -7,
    odtSQL_WCHAR = -8,
    odtSQL_WVARCHAR = -9,
    odtSQL_WLONGVARCHAR = -10,
    odtSQL_GUID = -11,
};
