// Reads the library's published enumerations without the ODBC headers, whose
// macros share the constants' names.
#include <ombODBC400/OdbcLibrary.h>
#include <ombODBC400/OdbcOptionEnums.h>

#include <gtest/gtest.h>

#include <type_traits>

// The library's version resource strings, read through the identity it exports.
TEST(OdbcLibraryTest, IdentityStrings)
{
    // Returned by reference, so the fields are read from the library's own record.
    const OdbcLibraryIdentity &id = ombODBC400Identity();
    EXPECT_STREQ(id.fileVersion, "3.02.0010");
    EXPECT_STREQ(id.productVersion, "3.02.0010");
    EXPECT_STREQ(id.fileDescription, "Ombrix ODBC400 Interface");
    EXPECT_STREQ(id.productName, "Ombrix ODBC400 Interface");
    EXPECT_STREQ(id.comments, "Ombrix ODBC AS/400 Interface");
    EXPECT_STREQ(id.internalName, "ombODBC400");
    EXPECT_STREQ(id.originalFilename, "ombODBC400.dll");
}

// Checks the constants against fixed numbers. The table avoids the ODBC headers, whose macros have
// these same names.
TEST(OdbcLibraryTest, EnumerationsCarryTheStandardValues)
{
    const struct
    {
        int value;
        int expected;
        const char *name;
    } cases[] = {
        { SQL_DRIVER_NOPROMPT, 0, "SQL_DRIVER_NOPROMPT" },
        { SQL_DRIVER_COMPLETE, 1, "SQL_DRIVER_COMPLETE" },
        { SQL_DRIVER_PROMPT, 2, "SQL_DRIVER_PROMPT" },
        { SQL_DRIVER_COMPLETE_REQUIRED, 3, "SQL_DRIVER_COMPLETE_REQUIRED" },
        { SQL_CONCUR_READ_ONLY, 1, "SQL_CONCUR_READ_ONLY" },
        { SQL_CONCUR_VALUES, 4, "SQL_CONCUR_VALUES" },
        { SQL_CONCUR_DEFAULT, 1, "SQL_CONCUR_DEFAULT" },
        { SQL_QUERY_TIMEOUT, 0, "SQL_QUERY_TIMEOUT" },
        { SQL_ROW_NUMBER, 14, "SQL_ROW_NUMBER" },
        { SQL_ATTR_ENABLE_AUTO_IPD, 15, "SQL_ATTR_ENABLE_AUTO_IPD" },
        { SQL_ATTR_PARAMSET_SIZE, 22, "SQL_ATTR_PARAMSET_SIZE" },
        { SQL_ATTR_ROW_BIND_TYPE, 5, "SQL_ATTR_ROW_BIND_TYPE" },
        { SQL_ATTR_ROW_ARRAY_SIZE, 27, "SQL_ATTR_ROW_ARRAY_SIZE" },
        { SQL_ATTR_USE_BOOKMARKS, 12, "SQL_ATTR_USE_BOOKMARKS" },
        { SQL_CURSOR_FORWARD_ONLY, 0, "SQL_CURSOR_FORWARD_ONLY" },
        { SQL_CURSOR_STATIC, 3, "SQL_CURSOR_STATIC" },
        { SQL_CURSOR_TYPE_DEFAULT, 0, "SQL_CURSOR_TYPE_DEFAULT" },
    };
    // The name is printed on a mismatch, since the values alone do not say which constant failed.
    for (const auto &c : cases)
        EXPECT_EQ(c.value, c.expected) << c.name;
    // Each constant belongs to its own enumeration type.
    static_assert(std::is_same_v<decltype(SQL_DRIVER_PROMPT), ombDriverConnectOptions>);
    static_assert(std::is_same_v<decltype(SQL_CONCUR_LOCK), SQLConncurrenyOptions>);
    static_assert(std::is_same_v<decltype(SQL_ATTR_ROW_STATUS_PTR), SQLStmtAttributes>);
    static_assert(std::is_same_v<decltype(SQL_CURSOR_DYNAMIC), ODBCCursorTypes>);
}
