#include "AdoColumn.h"

#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/DriverDates.h>

// A server cursor's column: ADO's view of it, and the C type and buffer its
// values are bound to.

namespace {

// Text columns wider than this (in characters) are read value by value rather
// than bound into block arrays.
constexpr SQLULEN kMaxBoundChars = 4000;

// The longest text PostgreSQL writes for a money value: a sign or
// parentheses, the locale's currency symbol, seventeen digits grouped, the
// point and the cents, with room for a symbol of several characters.
constexpr SQLULEN kMoneyChars = 48;

AdoColumn::ReadAs readAsFor(const AdoColumn &c)
{
    using R = AdoColumn::ReadAs;
    switch (c.cType) {
    case SQL_C_SLONG:
        return R::Int32;
    case SQL_C_SBIGINT:
        return R::Int64;
    case SQL_C_FLOAT:
        return R::Float;
    case SQL_C_DOUBLE:
        return R::Double;
    case SQL_C_TYPE_DATE:
        return R::Date;
    case SQL_C_TYPE_TIME:
        return R::Time;
    case SQL_C_TYPE_TIMESTAMP:
        return c.adoType == adDBTime ? R::TimeFraction : R::Timestamp;
    case SQL_C_BINARY:
        return R::Binary;
    default:
        break;
    }
    if (AdoTypes::isCharacter(c.adoType))
        return R::Text;
    switch (c.adoType) {
    case adNumeric:
    case adDecimal:
    case adVarNumeric:
        return R::DecimalText;
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp:
        return R::DateText;
    default:
        return R::OtherText;
    }
}

// How a column of a binary number type reads where the database gives its
// values as text: IntegerText or RealText; OtherText for the other types.
AdoColumn::ReadAs numberTextReading(int adoType)
{
    switch (adoType) {
    case adTinyInt:
    case adSmallInt:
    case adInteger:
    case adBigInt:
    case adUnsignedTinyInt:
    case adUnsignedSmallInt:
    case adUnsignedInt:
    case adUnsignedBigInt:
        return AdoColumn::ReadAs::IntegerText;
    case adSingle:
    case adDouble:
        return AdoColumn::ReadAs::RealText;
    default:
        return AdoColumn::ReadAs::OtherText;
    }
}

} // namespace

void adoDescribe(AdoColumn &c)
{
    adoDescribe(c, AdoTypes::fromOdbc(c.sqlType, c.isUnsigned, c.typeName));
}

void adoDescribe(AdoColumn &c, int adoType)
{
    c.adoType = adoType;
    const int t = c.adoType;
    const bool charLike = AdoTypes::isCharacter(t) || t == adBinary || t == adVarBinary || t == adLongVarBinary;
    if (charLike)
        c.definedSize = (c.size == 0 || c.size > 0x7fffffff) ? 0x7fffffffL : long(c.size);
    else
        c.definedSize = AdoTypes::fixedSize(t) ? AdoTypes::fixedSize(t) : long(qMin<SQLULEN>(c.size, 0x7fffffff));
    switch (t) {
    case adNumeric:
        c.precision = int(c.size);
        c.scale = c.digits;
        break;
    case adTinyInt:
    case adUnsignedTinyInt:
        c.precision = 3;
        break;
    case adSmallInt:
    case adUnsignedSmallInt:
        c.precision = 5;
        break;
    case adInteger:
    case adUnsignedInt:
        c.precision = 10;
        break;
    case adBigInt:
        c.precision = 19;
        break;
    case adUnsignedBigInt:
        c.precision = 20;
        break;
    case adSingle:
        c.precision = 7;
        break;
    case adDouble:
        c.precision = 15;
        break;
    case adDBDate:
        c.precision = 10;
        break;
    case adDBTime:
        // The digits of a second, as a timestamp's: the grid and the exports write them all.
        c.precision = 8;
        c.scale = c.digits;
        break;
    case adDBTimeStamp:
        c.precision = 19;
        c.scale = c.digits;
        break;
    default:
        break;
    }
    long a = 0;
    if (c.nullable == SQL_NULLABLE)
        a |= adFldIsNullable | adFldMayBeNull;
    else if (c.nullable == SQL_NULLABLE_UNKNOWN)
        a |= adFldMayBeNull;
    if (AdoTypes::isFixedLength(t))
        a |= adFldFixed;
    if (AdoTypes::isLong(t) || (charLike && c.definedSize == 0x7fffffffL))
        a |= adFldLong | adFldMayDefer;
    if (c.updatable == SQL_ATTR_WRITE)
        a |= adFldUpdatable;
    else if (c.updatable == SQL_ATTR_READWRITE_UNKNOWN)
        a |= adFldUnknownUpdatable;
    c.attributes = a;
}

// SQLite keeps any integer in 64 bits whatever the column's declared type,
// and its driver describes INTEGER and INT as SQL_INTEGER: such a column is a
// 64-bit one. It describes DECIMAL as text, though SQLite keeps numbers in it
// as in NUMERIC, which it describes as a double column: DECIMAL is read as
// NUMERIC is.
int adoSqliteType(const AdoColumn &c)
{
    const int t = AdoTypes::fromOdbc(c.sqlType, c.isUnsigned, c.typeName);
    if (t == adInteger)
        return adBigInt;
    if (c.sqlType == SQL_VARCHAR && c.typeName.trimmed().startsWith(QLatin1String("decimal"), Qt::CaseInsensitive))
        return adDouble;
    return t;
}

void AdoColumn::chooseReading(bool textDates, bool psqlodbc, bool textNumbers)
{
    if (psqlodbc && adoType == adDouble && typeName.compare(QLatin1String("money"), Qt::CaseInsensitive) == 0) {
        // psqlODBC describes PostgreSQL's money as a double, and its double
        // drops the cents of a value past fifteen digits: the server's text
        // ("-$92,233,720,368,547,758.08", in the server's monetary locale)
        // is the value.
        size = kMoneyChars;
        adoDescribe(*this, adVarWChar);
    }
    guidInSmallLetters = psqlodbc && adoType == adGUID;
    blobLiterals = textNumbers && AdoTypes::isCharacter(adoType);
    if (textNumbers) {
        readAs = numberTextReading(adoType);
        if (readAs != ReadAs::OtherText) {
            // Room for any integer and for SQLite's text of any double; a
            // longer text is read whole as the driver's cut values are.
            cType = SQL_C_CHAR;
            bufLen = 40;
            return;
        }
    }
    switch (adoType) {
    case adInteger:
        // Read as 64 bits: SQLite describes its INTEGER columns, which hold
        // any 64-bit value, as SQL_INTEGER, and its driver cuts a larger
        // value to 32 bits without a warning when asked for SQL_C_SLONG.
        // boundValue gives the field's usual 32-bit value whenever it fits.
        cType = SQL_C_SBIGINT;
        bufLen = sizeof(SQLBIGINT);
        break;
    case adSmallInt:
    case adTinyInt:
    case adUnsignedTinyInt:
    case adUnsignedSmallInt:
        cType = SQL_C_SLONG;
        bufLen = sizeof(SQLINTEGER);
        break;
    case adBigInt:
    case adUnsignedInt:
        cType = SQL_C_SBIGINT;
        bufLen = sizeof(SQLBIGINT);
        break;
    case adSingle:
        cType = SQL_C_FLOAT;
        bufLen = sizeof(SQLREAL);
        break;
    case adDouble:
        cType = SQL_C_DOUBLE;
        bufLen = sizeof(SQLDOUBLE);
        break;
    case adBoolean:
        cType = SQL_C_CHAR;
        bufLen = 16;
        break;
    case adNumeric:
        // Every digit of the column's precision, sign, point, a leading zero
        // and the terminator: a DECIMAL(63) of the host does not come cut
        // (and with a warning) into a buffer made for 38 digits.
        cType = SQL_C_CHAR;
        bufLen = SQLLEN(qMax<SQLULEN>(40, qMin<SQLULEN>(size, 124) + 4));
        break;
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp:
        if (textDates) {
            cType = SQL_C_CHAR;
            bufLen = 64;
        } else if (psqlodbc && (adoType == adDBDate || adoType == adDBTimeStamp)) {
            // Room for the longest text the driver writes, where the
            // structure then takes its place.
            cType = SQL_C_CHAR;
            bufLen = omb::driverDateTextBytes;
            structFromText = true;
        } else if (digits > 9 && adoType != adDBDate) {
            // More digits of a second than the structures' nine (DB2's
            // TIMESTAMP(12)): the driver's text keeps them all.
            cType = SQL_C_CHAR;
            bufLen = 64;
        } else if (adoType == adDBDate) {
            cType = SQL_C_TYPE_DATE;
            bufLen = sizeof(DATE_STRUCT);
        } else if (adoType == adDBTime && digits <= 0) {
            cType = SQL_C_TYPE_TIME;
            bufLen = sizeof(TIME_STRUCT);
        } else {
            // A time whose type has digits of a second (PostgreSQL's six)
            // too: the time structure has no room for them, the timestamp
            // structure's date is the driver's and not read.
            cType = SQL_C_TYPE_TIMESTAMP;
            bufLen = sizeof(TIMESTAMP_STRUCT);
        }
        break;
    case adGUID:
        cType = SQL_C_CHAR;
        bufLen = 48;
        break;
    case adBinary:
    case adVarBinary:
    case adLongVarBinary:
        cType = SQL_C_BINARY;
        deferred = size == 0 || size > kMaxBoundChars || AdoTypes::isLong(adoType);
        bufLen = SQLLEN(qMax<SQLULEN>(size, 1));
        break;
    default:
        cType = SQL_C_CHAR;
        deferred = size == 0 || size > kMaxBoundChars || AdoTypes::isLong(adoType);
        bufLen = SQLLEN(qMax<SQLULEN>(size, 16) * 4 + 1);
        break;
    }
    readAs = structFromText ? (adoType == adDBDate ? ReadAs::Date : ReadAs::Timestamp) : readAsFor(*this);
}
