/*
 * Declares the connect-completion, concurrency, statement-attribute and cursor-type enumerations
 * as C++ types whose enumerators share names and values with the ODBC macros. Each name is saved
 * and undefined with push_macro before the enums and restored with pop_macro after them. A
 * definition that was in force before this header is back in force after it, and a name that was
 * undefined stays undefined. Several enumerators are aliases of one value: an ODBC 3 SQL_ATTR_
 * name beside its ODBC 2 name, or a DEFAULT beside the value it stands for. So no switch over
 * these types can carry a case for both names of a pair.
 */
#pragma once

// The option enumerations the ODBC library publishes with its classes, with the
// values of the ODBC standard. Their constants carry the names of the ODBC
// headers' macros: code that includes <sqlext.h> uses the macros (same values)
// and these types; the macros are set aside while the types are declared, so
// the order of includes does not matter.

#pragma push_macro("SQL_DRIVER_NOPROMPT")
#undef SQL_DRIVER_NOPROMPT
#pragma push_macro("SQL_DRIVER_COMPLETE")
#undef SQL_DRIVER_COMPLETE
#pragma push_macro("SQL_DRIVER_PROMPT")
#undef SQL_DRIVER_PROMPT
#pragma push_macro("SQL_DRIVER_COMPLETE_REQUIRED")
#undef SQL_DRIVER_COMPLETE_REQUIRED
#pragma push_macro("SQL_CONCUR_READ_ONLY")
#undef SQL_CONCUR_READ_ONLY
#pragma push_macro("SQL_CONCUR_LOCK")
#undef SQL_CONCUR_LOCK
#pragma push_macro("SQL_CONCUR_ROWVER")
#undef SQL_CONCUR_ROWVER
#pragma push_macro("SQL_CONCUR_VALUES")
#undef SQL_CONCUR_VALUES
#pragma push_macro("SQL_CONCUR_DEFAULT")
#undef SQL_CONCUR_DEFAULT
#pragma push_macro("SQL_QUERY_TIMEOUT")
#undef SQL_QUERY_TIMEOUT
#pragma push_macro("SQL_MAX_ROWS")
#undef SQL_MAX_ROWS
#pragma push_macro("SQL_NOSCAN")
#undef SQL_NOSCAN
#pragma push_macro("SQL_MAX_LENGTH")
#undef SQL_MAX_LENGTH
#pragma push_macro("SQL_ASYNC_ENABLE")
#undef SQL_ASYNC_ENABLE
#pragma push_macro("SQL_BIND_TYPE")
#undef SQL_BIND_TYPE
#pragma push_macro("SQL_CURSOR_TYPE")
#undef SQL_CURSOR_TYPE
#pragma push_macro("SQL_CONCURRENCY")
#undef SQL_CONCURRENCY
#pragma push_macro("SQL_KEYSET_SIZE")
#undef SQL_KEYSET_SIZE
#pragma push_macro("SQL_ROWSET_SIZE")
#undef SQL_ROWSET_SIZE
#pragma push_macro("SQL_SIMULATE_CURSOR")
#undef SQL_SIMULATE_CURSOR
#pragma push_macro("SQL_RETRIEVE_DATA")
#undef SQL_RETRIEVE_DATA
#pragma push_macro("SQL_USE_BOOKMARKS")
#undef SQL_USE_BOOKMARKS
#pragma push_macro("SQL_GET_BOOKMARK")
#undef SQL_GET_BOOKMARK
#pragma push_macro("SQL_ROW_NUMBER")
#undef SQL_ROW_NUMBER
#pragma push_macro("SQL_ATTR_ASYNC_ENABLE")
#undef SQL_ATTR_ASYNC_ENABLE
#pragma push_macro("SQL_ATTR_CONCURRENCY")
#undef SQL_ATTR_CONCURRENCY
#pragma push_macro("SQL_ATTR_CURSOR_TYPE")
#undef SQL_ATTR_CURSOR_TYPE
#pragma push_macro("SQL_ATTR_ENABLE_AUTO_IPD")
#undef SQL_ATTR_ENABLE_AUTO_IPD
#pragma push_macro("SQL_ATTR_FETCH_BOOKMARK_PTR")
#undef SQL_ATTR_FETCH_BOOKMARK_PTR
#pragma push_macro("SQL_ATTR_KEYSET_SIZE")
#undef SQL_ATTR_KEYSET_SIZE
#pragma push_macro("SQL_ATTR_MAX_LENGTH")
#undef SQL_ATTR_MAX_LENGTH
#pragma push_macro("SQL_ATTR_MAX_ROWS")
#undef SQL_ATTR_MAX_ROWS
#pragma push_macro("SQL_ATTR_NOSCAN")
#undef SQL_ATTR_NOSCAN
#pragma push_macro("SQL_ATTR_PARAM_BIND_OFFSET_PTR")
#undef SQL_ATTR_PARAM_BIND_OFFSET_PTR
#pragma push_macro("SQL_ATTR_PARAM_BIND_TYPE")
#undef SQL_ATTR_PARAM_BIND_TYPE
#pragma push_macro("SQL_ATTR_PARAM_OPERATION_PTR")
#undef SQL_ATTR_PARAM_OPERATION_PTR
#pragma push_macro("SQL_ATTR_PARAM_STATUS_PTR")
#undef SQL_ATTR_PARAM_STATUS_PTR
#pragma push_macro("SQL_ATTR_PARAMS_PROCESSED_PTR")
#undef SQL_ATTR_PARAMS_PROCESSED_PTR
#pragma push_macro("SQL_ATTR_PARAMSET_SIZE")
#undef SQL_ATTR_PARAMSET_SIZE
#pragma push_macro("SQL_ATTR_QUERY_TIMEOUT")
#undef SQL_ATTR_QUERY_TIMEOUT
#pragma push_macro("SQL_ATTR_RETRIEVE_DATA")
#undef SQL_ATTR_RETRIEVE_DATA
#pragma push_macro("SQL_ATTR_ROW_BIND_OFFSET_PTR")
#undef SQL_ATTR_ROW_BIND_OFFSET_PTR
#pragma push_macro("SQL_ATTR_ROW_BIND_TYPE")
#undef SQL_ATTR_ROW_BIND_TYPE
#pragma push_macro("SQL_ATTR_ROW_NUMBER")
#undef SQL_ATTR_ROW_NUMBER
#pragma push_macro("SQL_ATTR_ROW_OPERATION_PTR")
#undef SQL_ATTR_ROW_OPERATION_PTR
#pragma push_macro("SQL_ATTR_ROW_STATUS_PTR")
#undef SQL_ATTR_ROW_STATUS_PTR
#pragma push_macro("SQL_ATTR_ROWS_FETCHED_PTR")
#undef SQL_ATTR_ROWS_FETCHED_PTR
#pragma push_macro("SQL_ATTR_ROW_ARRAY_SIZE")
#undef SQL_ATTR_ROW_ARRAY_SIZE
#pragma push_macro("SQL_ATTR_SIMULATE_CURSOR")
#undef SQL_ATTR_SIMULATE_CURSOR
#pragma push_macro("SQL_ATTR_USE_BOOKMARKS")
#undef SQL_ATTR_USE_BOOKMARKS
#pragma push_macro("SQL_CURSOR_FORWARD_ONLY")
#undef SQL_CURSOR_FORWARD_ONLY
#pragma push_macro("SQL_CURSOR_KEYSET_DRIVEN")
#undef SQL_CURSOR_KEYSET_DRIVEN
#pragma push_macro("SQL_CURSOR_DYNAMIC")
#undef SQL_CURSOR_DYNAMIC
#pragma push_macro("SQL_CURSOR_STATIC")
#undef SQL_CURSOR_STATIC
#pragma push_macro("SQL_CURSOR_TYPE_DEFAULT")
#undef SQL_CURSOR_TYPE_DEFAULT

// The completion option of odbccon::DriverConnect.
enum ombDriverConnectOptions {
    // Once the macros are restored, code that writes these names after including <sqlext.h> gets
    // the macro, not the enumerator, so each value here has to stay equal to the standard's. 0 is
    // also the ConnectOption default that odbccon declares for DriverConnect and DriverConnect_XX.
    SQL_DRIVER_NOPROMPT = 0,
    SQL_DRIVER_COMPLETE = 1,
    // The prompting and completing options may show a driver dialog, which needs the window handle
    // DriverConnect takes as hWind.
    SQL_DRIVER_PROMPT = 2,
    SQL_DRIVER_COMPLETE_REQUIRED = 3,
};

// Values for SetOption, SetScrollOptions and SetStmtAttr.
enum SQLConncurrenyOptions {
    SQL_CONCUR_READ_ONLY = 1,
    SQL_CONCUR_LOCK = 2,
    SQL_CONCUR_ROWVER = 3,
    SQL_CONCUR_VALUES = 4,
    // SQL_CONCUR_DEFAULT is another name for 1, read only, not a fifth mode; a stored 1 cannot
    // tell which of the two names was written.
    SQL_CONCUR_DEFAULT = 1,
};

// Each ODBC 2 option name (values 0 to 14) and its ODBC 3 SQL_ATTR_ name hold one value:
// SQL_MAX_ROWS and SQL_ATTR_MAX_ROWS are both 1, so either name selects the same attribute.
enum SQLStmtAttributes {
    SQL_QUERY_TIMEOUT = 0,
    SQL_MAX_ROWS = 1,
    SQL_NOSCAN = 2,
    SQL_MAX_LENGTH = 3,
    SQL_ASYNC_ENABLE = 4,
    SQL_BIND_TYPE = 5,
    SQL_CURSOR_TYPE = 6,
    SQL_CONCURRENCY = 7,
    SQL_KEYSET_SIZE = 8,
    // SQL_ROWSET_SIZE (9) is not an alias of SQL_ATTR_ROW_ARRAY_SIZE (27); they are two attributes
    // with different numbers.
    SQL_ROWSET_SIZE = 9,
    SQL_SIMULATE_CURSOR = 10,
    SQL_RETRIEVE_DATA = 11,
    SQL_USE_BOOKMARKS = 12,
    // SQL_GET_BOOKMARK (13) and SQL_ROWSET_SIZE have no SQL_ATTR_ partner in this enumeration, so
    // only their ODBC 2 names reach them.
    SQL_GET_BOOKMARK = 13,
    SQL_ROW_NUMBER = 14,
    // The ODBC 3 names follow in alphabetical order, not value order. An SQL_ATTR_ name for an
    // option listed above repeats its value (ASYNC_ENABLE 4, CONCURRENCY 7, CURSOR_TYPE 6), and
    // only names without an ODBC 2 form take new numbers.
    SQL_ATTR_ASYNC_ENABLE = 4,
    SQL_ATTR_CONCURRENCY = 7,
    SQL_ATTR_CURSOR_TYPE = 6,
    // The new numbers run from 15 to 27 without a gap, spread over ENABLE_AUTO_IPD,
    // FETCH_BOOKMARK_PTR, the PARAM attributes, ROW_BIND_OFFSET_PTR and the row operation, status,
    // fetched-count and array-size attributes.
    SQL_ATTR_ENABLE_AUTO_IPD = 15,
    SQL_ATTR_FETCH_BOOKMARK_PTR = 16,
    SQL_ATTR_KEYSET_SIZE = 8,
    SQL_ATTR_MAX_LENGTH = 3,
    SQL_ATTR_MAX_ROWS = 1,
    SQL_ATTR_NOSCAN = 2,
    SQL_ATTR_PARAM_BIND_OFFSET_PTR = 17,
    SQL_ATTR_PARAM_BIND_TYPE = 18,
    SQL_ATTR_PARAM_OPERATION_PTR = 19,
    SQL_ATTR_PARAM_STATUS_PTR = 20,
    SQL_ATTR_PARAMS_PROCESSED_PTR = 21,
    SQL_ATTR_PARAMSET_SIZE = 22,
    // SQL_ATTR_QUERY_TIMEOUT is 0, the same as SQL_QUERY_TIMEOUT, so 0 in this type is a real
    // attribute, not an unset marker.
    SQL_ATTR_QUERY_TIMEOUT = 0,
    SQL_ATTR_RETRIEVE_DATA = 11,
    SQL_ATTR_ROW_BIND_OFFSET_PTR = 23,
    // The row bind type reuses SQL_BIND_TYPE's 5, while the parameter bind type above took the new
    // number 18.
    SQL_ATTR_ROW_BIND_TYPE = 5,
    SQL_ATTR_ROW_NUMBER = 14,
    SQL_ATTR_ROW_OPERATION_PTR = 24,
    SQL_ATTR_ROW_STATUS_PTR = 25,
    SQL_ATTR_ROWS_FETCHED_PTR = 26,
    SQL_ATTR_ROW_ARRAY_SIZE = 27,
    SQL_ATTR_SIMULATE_CURSOR = 10,
    SQL_ATTR_USE_BOOKMARKS = 12,
};

// These are values of the statement attribute SQL_CURSOR_TYPE (6), starting at 0, unlike the
// concurrency modes, which start at 1.
enum ODBCCursorTypes {
    SQL_CURSOR_FORWARD_ONLY = 0,
    SQL_CURSOR_KEYSET_DRIVEN = 1,
    SQL_CURSOR_DYNAMIC = 2,
    SQL_CURSOR_STATIC = 3,
    // Another name for 0, forward only, so a cursor type of 0 reads as both names.
    SQL_CURSOR_TYPE_DEFAULT = 0,
};

#pragma pop_macro("SQL_DRIVER_NOPROMPT")
#pragma pop_macro("SQL_DRIVER_COMPLETE")
#pragma pop_macro("SQL_DRIVER_PROMPT")
#pragma pop_macro("SQL_DRIVER_COMPLETE_REQUIRED")
#pragma pop_macro("SQL_CONCUR_READ_ONLY")
#pragma pop_macro("SQL_CONCUR_LOCK")
#pragma pop_macro("SQL_CONCUR_ROWVER")
#pragma pop_macro("SQL_CONCUR_VALUES")
#pragma pop_macro("SQL_CONCUR_DEFAULT")
#pragma pop_macro("SQL_QUERY_TIMEOUT")
#pragma pop_macro("SQL_MAX_ROWS")
#pragma pop_macro("SQL_NOSCAN")
#pragma pop_macro("SQL_MAX_LENGTH")
#pragma pop_macro("SQL_ASYNC_ENABLE")
#pragma pop_macro("SQL_BIND_TYPE")
#pragma pop_macro("SQL_CURSOR_TYPE")
#pragma pop_macro("SQL_CONCURRENCY")
#pragma pop_macro("SQL_KEYSET_SIZE")
#pragma pop_macro("SQL_ROWSET_SIZE")
#pragma pop_macro("SQL_SIMULATE_CURSOR")
#pragma pop_macro("SQL_RETRIEVE_DATA")
#pragma pop_macro("SQL_USE_BOOKMARKS")
#pragma pop_macro("SQL_GET_BOOKMARK")
#pragma pop_macro("SQL_ROW_NUMBER")
#pragma pop_macro("SQL_ATTR_ASYNC_ENABLE")
#pragma pop_macro("SQL_ATTR_CONCURRENCY")
#pragma pop_macro("SQL_ATTR_CURSOR_TYPE")
#pragma pop_macro("SQL_ATTR_ENABLE_AUTO_IPD")
#pragma pop_macro("SQL_ATTR_FETCH_BOOKMARK_PTR")
#pragma pop_macro("SQL_ATTR_KEYSET_SIZE")
#pragma pop_macro("SQL_ATTR_MAX_LENGTH")
#pragma pop_macro("SQL_ATTR_MAX_ROWS")
#pragma pop_macro("SQL_ATTR_NOSCAN")
#pragma pop_macro("SQL_ATTR_PARAM_BIND_OFFSET_PTR")
#pragma pop_macro("SQL_ATTR_PARAM_BIND_TYPE")
#pragma pop_macro("SQL_ATTR_PARAM_OPERATION_PTR")
#pragma pop_macro("SQL_ATTR_PARAM_STATUS_PTR")
#pragma pop_macro("SQL_ATTR_PARAMS_PROCESSED_PTR")
#pragma pop_macro("SQL_ATTR_PARAMSET_SIZE")
#pragma pop_macro("SQL_ATTR_QUERY_TIMEOUT")
#pragma pop_macro("SQL_ATTR_RETRIEVE_DATA")
#pragma pop_macro("SQL_ATTR_ROW_BIND_OFFSET_PTR")
#pragma pop_macro("SQL_ATTR_ROW_BIND_TYPE")
#pragma pop_macro("SQL_ATTR_ROW_NUMBER")
#pragma pop_macro("SQL_ATTR_ROW_OPERATION_PTR")
#pragma pop_macro("SQL_ATTR_ROW_STATUS_PTR")
#pragma pop_macro("SQL_ATTR_ROWS_FETCHED_PTR")
#pragma pop_macro("SQL_ATTR_ROW_ARRAY_SIZE")
#pragma pop_macro("SQL_ATTR_SIMULATE_CURSOR")
#pragma pop_macro("SQL_ATTR_USE_BOOKMARKS")
#pragma pop_macro("SQL_CURSOR_FORWARD_ONLY")
#pragma pop_macro("SQL_CURSOR_KEYSET_DRIVEN")
#pragma pop_macro("SQL_CURSOR_DYNAMIC")
#pragma pop_macro("SQL_CURSOR_STATIC")
#pragma pop_macro("SQL_CURSOR_TYPE_DEFAULT")
