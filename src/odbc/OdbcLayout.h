#pragma once
// Shared rules of the statement's buffers: type code translation between the
// ODBC 2 codes the classes speak and the ODBC 3 codes the driver manager
// wants, and the byte widths of text slots.
#include <sql.h>
#include <sqlext.h>

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace ombodbc::detail::OdbcLayout {

// An integer statement attribute as SQLSetStmtAttr takes it.
inline SQLPOINTER intAttr(SQLLEN v)
{
    return reinterpret_cast<SQLPOINTER>(v);
}

// ODBC 3 date/time SQL types back to the ODBC 2 codes.
inline SQLSMALLINT toOdbc2(SQLSMALLINT t)
{
    switch (t) {
    case SQL_TYPE_DATE:
        return SQL_DATE;
    case SQL_TYPE_TIME:
        return SQL_TIME;
    case SQL_TYPE_TIMESTAMP:
        return SQL_TIMESTAMP;
    default:
        return t;
    }
}

// ODBC 2 date/time codes (SQL or C types) as the ODBC 3 environment wants them.
inline SQLSMALLINT toOdbc3(SQLSMALLINT t)
{
    switch (t) {
    case SQL_DATE:
        return SQL_TYPE_DATE;
    case SQL_TIME:
        return SQL_TYPE_TIME;
    case SQL_TIMESTAMP:
        return SQL_TYPE_TIMESTAMP;
    default:
        return t;
    }
}

// Bytes for text of n characters in UTF-8; very long declared sizes get no
// more than their size, so that a 64 KiB LONGVARCHAR does not become 256 KiB.
inline SQLLEN textBytes(SQLULEN n)
{
    if (n == 0 || n > 0x7fffffff)
        return 255;
    const SQLLEN chars = SQLLEN(n);
    return qMin<SQLLEN>(chars * 4, qMax<SQLLEN>(chars, 32000));
}

// Exact decimal text is carried as text; room for sign, point and digits.
inline SQLLEN decimalBytes(SQLULEN precision)
{
    return qMax<SQLLEN>(SQLLEN(qMin<SQLULEN>(precision, 1000)) + 3, 64);
}

// A decimal value as the readers return it: its exact text, every digit the
// driver gave, as the recordsets carry decimals too.
QVariant decimalValue(const QString &text);
// Decimal text for a parameter value; empty when the value is not a number.
QString decimalText(const QVariant &v);

const QDate &dayZero();
// Dates read as QDate and times as QTime, as the recordsets carry them; fields
// out of range roll over as VB's DateSerial does.
QVariant dateValue(int y, int m, int d);
QVariant timeValue(int h, int m, int s);
// Date and time from their fields with VB's roll-over of out-of-range parts.
QDateTime dateFromParts(int y, int m, int d, int hh = 0, int mi = 0, int ss = 0, int ms = 0);

} // namespace ombodbc::detail::OdbcLayout
