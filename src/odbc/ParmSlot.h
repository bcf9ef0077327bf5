#pragma once
#include <sql.h>

namespace ombodbc::detail {

// One place in the buffers the driver reads a parameter value from, with the
// C type it is bound as and the room it has.
struct ParmSlot
{
    unsigned char *data = nullptr;
    // SQL_C_LONG, SQL_C_SBIGINT, SQL_C_DOUBLE, SQL_C_CHAR, SQL_C_BINARY,
    // SQL_C_DATE, SQL_C_TIME or SQL_C_TIMESTAMP; anything else takes no value but NULL.
    SQLSMALLINT cType = 0;
    // A SQL_C_CHAR slot that carries an exact decimal number as text.
    bool decimal = false;
    // Text and byte slots: bytes without the closing zero, and characters.
    SQLLEN maxBytes = 0;
    SQLLEN maxChars = 0;
};

} // namespace ombodbc::detail
