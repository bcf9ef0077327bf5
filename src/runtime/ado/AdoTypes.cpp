#include <ombRuntime/AdoTypeInfo.h>
#include <ombRuntime/AdoTypes.h>

#include <QStringList>

#include <array>

#include <sql.h>
#include <sqlext.h>

namespace AdoTypes {

int fromOdbc(int sqlType, bool isUnsigned, const QString &typeName)
{
    const QString tn = typeName.trimmed().toLower();
    switch (sqlType) {
    case SQL_CHAR:
        return adChar;
    case SQL_VARCHAR:
        // psqlodbc under BoolsAsChar=1 describes BOOLEAN as VARCHAR(5) "bool".
        if (tn == QLatin1String("bool") || tn == QLatin1String("boolean"))
            return adBoolean;
        return adVarChar;
    case SQL_LONGVARCHAR:
        return adLongVarChar;
    case SQL_WCHAR:
        return adWChar;
    case SQL_WVARCHAR:
        return adVarWChar;
    case SQL_WLONGVARCHAR:
        return adLongVarWChar;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        return adNumeric;
    case SQL_SMALLINT:
        return isUnsigned ? adUnsignedSmallInt : adSmallInt;
    case SQL_INTEGER:
        return isUnsigned ? adUnsignedInt : adInteger;
    case SQL_BIGINT:
        return isUnsigned ? adUnsignedBigInt : adBigInt;
    case SQL_TINYINT:
        return isUnsigned ? adUnsignedTinyInt : adTinyInt;
    case SQL_REAL:
        return adSingle;
    case SQL_FLOAT: // psqlodbc's DOUBLE PRECISION
    case SQL_DOUBLE:
        return adDouble;
    case SQL_BIT:
        return adBoolean;
    case SQL_BINARY:
        return adBinary;
    case SQL_VARBINARY:
        return adVarBinary;
    case SQL_LONGVARBINARY:
        return adLongVarBinary;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return adDBDate;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return adDBTime;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return adDBTimeStamp;
    case SQL_GUID:
        return adGUID;
    default:
        // Intervals and driver-specific types are read as text.
        return adVarChar;
    }
}

namespace {

constexpr auto P = AdoTypeShape::Plain;
constexpr auto S = AdoTypeShape::Size;
constexpr auto PS = AdoTypeShape::PrecisionScale;
constexpr unsigned N = AdoTypeInfo::Numeric;
constexpr unsigned T = AdoTypeInfo::Temporal;
constexpr unsigned F = AdoTypeInfo::Fixed;
constexpr unsigned L = AdoTypeInfo::Long;
constexpr unsigned C = AdoTypeInfo::Character;
constexpr const char *none = nullptr;

// clang-format off
// code, constant, description, catalog text, DDL type, shape, export type, export long type, shape,
// catalog type written, catalog types read, described from, ODBC type, fixed size, flags
constexpr AdoTypeInfo Rows[] = {
    {adEmpty, "adEmpty", "Empty", "Empty", "Empty", P, none, none, P, none, none, {}, SQL_VARCHAR, 0, 0},
    {adSmallInt, "adSmallInt", "Small Integer", "SMALLINT", "Smallint", P, "Short", none, P, "SMALLINT", "SMALLINT", {SQL_SMALLINT}, SQL_SMALLINT, 2, N | F},
    {adInteger, "adInteger", "Integer", "INTEGER", "INTEGER", P, "Long", none, P, "INTEGER", "INTEGER", {SQL_INTEGER}, SQL_INTEGER, 4, N | F},
    {adSingle, "adSingle", "Single", "SINGLE", "Single", P, "Single", none, P, none, none, {SQL_REAL}, SQL_REAL, 4, N | F},
    {adDouble, "adDouble", "Double", "DOUBLE", "Double Precision", P, "Double", none, P, "FLOAT", "FLOAT", {SQL_FLOAT, SQL_DOUBLE}, SQL_DOUBLE, 8, N | F},
    {adCurrency, "adCurrency", "Currency", "CURRENCY", "decimal(12,4)", P, "Currency", none, P, none, none, {}, SQL_DECIMAL, 8, N | F},
    {adDate, "adDate", "Date, Base Double", "DATE", "Date", P, "DateTime", none, P, none, none, {SQL_DATE, SQL_TYPE_DATE}, SQL_TYPE_TIMESTAMP, 8, T | F},
    {adBSTR, "adBSTR", "Unicode String", "BSTR", "graphic", S, "LongText", none, P, none, none, {}, SQL_WVARCHAR, 0, 0},
    {adIDispatch, "adIDispatch", "I Dispatch", "ID DISPATCH", "I Dispatch", P, none, none, P, none, none, {}, SQL_VARCHAR, 0, 0},
    {adError, "adEmpty", "Error", "Empty", "Error", P, none, none, P, none, none, {}, SQL_VARCHAR, 0, 0},
    {adBoolean, "adBoolean", "Boolean", "BOOLEAN", "smallint", P, "Bit", none, P, none, none, {SQL_BIT}, SQL_BIT, 2, F},
    {adVariant, "adVariant", "Variant", "VARIANT", "blob", P, none, none, P, "DISTINCT", none, {}, SQL_VARCHAR, 0, 0},
    {adIUnknown, "adIUnknown", "I Unknown", "UNKNOWN", "I Unknown", P, none, none, P, none, none, {}, SQL_VARCHAR, 0, 0},
    {adDecimal, "adDecimal", "Decimal", "DECIMAL", "Decimal", PS, "Decimal", none, PS, "DECIMAL", "DECIMAL NUMERIC", {SQL_DECIMAL}, SQL_DECIMAL, 16, N | F},
    {adTinyInt, "adTinyInt", "Tiny Integer", "TINYINT", "Smallint", P, "Short", none, P, "SMALLINT", none, {SQL_TINYINT}, SQL_TINYINT, 1, N | F},
    {adUnsignedTinyInt, "adUnsignedTinyInt", "Unsigned Tinyint", "UNSIGNED TINY INTEGER", "Smallint", P, "Short", none, P, none, none, {}, SQL_SMALLINT, 1, N | F},
    {adUnsignedSmallInt, "adUnsignedSmallInt", "Unsigned Smallint", "UNSIGNED SMALL INTEGER", "Smallint", P, "Long", none, P, none, none, {}, SQL_SMALLINT, 2, N | F},
    {adUnsignedInt, "adUnsignedInt", "Unsigned Int", "UNSIGNED INTEGER", "INTEGER", P, "Decimal(10,0)", none, P, none, none, {}, SQL_INTEGER, 4, N | F},
    {adBigInt, "adBigInt", "BigInt", "BIGINT", "BigInt", P, "Decimal(19,0)", none, P, "BIGINT", "BIGINT", {SQL_BIGINT}, SQL_BIGINT, 8, N | F},
    {adUnsignedBigInt, "adUnsignedBigInt", "Unsigned Big Int", "UNSIGNED INTEGER", "BIGINT", P, "Decimal(20,0)", none, P, none, none, {}, SQL_BIGINT, 8, N | F},
    {adFileTime, "adFileTime", "File Time", "File Time", "File Time", P, none, none, P, none, none, {}, SQL_TYPE_TIMESTAMP, 8, F},
    {adGUID, "adGUID", "GUID", "GUID", "GUID", P, "VarChar(38)", none, P, none, none, {SQL_GUID}, SQL_GUID, 16, F},
    {adBinary, "adBinary", "Binary", "BINARY", "graphic", S, "VarBinary", "LongBinary", S, "GRAPHIC", "GRAPHIC", {SQL_BINARY, SQL_VARBINARY}, SQL_BINARY, 0, F},
    {adChar, "adChar", "Character", "CHAR", "Char", S, "VarChar", "LongText", S, "CHAR", "CHAR", {SQL_CHAR}, SQL_CHAR, 0, F | C},
    {adWChar, "adWChar", "Char , NTS", "CHAR", "Char", S, "VarChar", "LongText", S, "VARCHAR", "VARCHAR", {SQL_WCHAR}, SQL_WCHAR, 0, F | C},
    {adNumeric, "adNumeric", "Numeric", "NUMERIC", "Decimal", PS, "Decimal", none, PS, "NUMERIC", none, {SQL_NUMERIC}, SQL_NUMERIC, 19, N | F},
    {adUserDefined, "adUserDefined", "User Defined", "USER DEFINED", "User Defined", P, none, none, P, "DISTINCT", "DATALINK DISTINCT", {}, SQL_VARCHAR, 0, 0},
    {adDBDate, "adDBDate", "Date, Database", "DATE", "Date", P, "DateTime", none, P, "DATE", "DATE", {}, SQL_TYPE_DATE, 6, T | F},
    {adDBTime, "adDBTime", "Time, Database", "TIME", "Time", P, "DateTime", none, P, "TIME", "TIME", {SQL_TIME, SQL_TYPE_TIME}, SQL_TYPE_TIME, 6, T | F},
    {adDBTimeStamp, "adDBTimeStamp", "Timestamp, Database", "TIMESTAMP", "Timestamp", P, "DateTime", none, P, "TIMESTMP", "TIMESTMP", {SQL_TIMESTAMP, SQL_TYPE_TIMESTAMP}, SQL_TYPE_TIMESTAMP, 16, T | F},
    {adChapter, "adChapter", "Chapter", "CHAPTER", "Chapter", P, none, none, P, none, none, {}, SQL_VARCHAR, 0, 0},
    {adDBFileTime, "adDBFileTime", none, "FILETIME", none, P, none, none, P, none, none, {}, SQL_TYPE_TIMESTAMP, 0, 0},
    {adPropVariant, "adPropVariant", "Prop Variant", "VARIANT", "Prop Variant", P, none, none, P, none, none, {}, SQL_VARCHAR, 0, 0},
    {adVarNumeric, "adVarNumeric", "Numeric", "VAR NUMERIC", "Numeric", P, "Decimal", none, PS, none, none, {}, SQL_NUMERIC, 0, N},
    {adVarChar, "adVarChar", "Var Char", "VARCHAR", "VarChar", S, "VarChar", "LongText", S, none, none, {SQL_VARCHAR}, SQL_VARCHAR, 0, C},
    {adLongVarChar, "adLongVarChar", "Long Var Char", "LONG VARCHAR", "Long VarChar", P, "LongText", none, P, "CLOB", "CLOB", {SQL_LONGVARCHAR}, SQL_LONGVARCHAR, 0, L | C},
    {adVarWChar, "adVarWChar", "Var Char, NTS", "VARCHAR", "VarChar", S, "VarChar", "LongText", S, none, none, {SQL_WVARCHAR}, SQL_WVARCHAR, 0, C},
    {adLongVarWChar, "adLongVarWChar", "Long Var NTS CHAR", "LONG VARCHAR", "Long Vargraphic", P, "LongText", none, P, "DBCLOB", "DBCLOB", {SQL_WLONGVARCHAR}, SQL_WLONGVARCHAR, 0, L | C},
    {adVarBinary, "adVarBinary", "Var Binary", "VARGRAPHIC", "Vargraphic", S, "VarBinary", "LongBinary", S, "VARG", "VARG", {}, SQL_VARBINARY, 0, 0},
    {adLongVarBinary, "adLongVarBinary", "Long Var Binary", "LONG VARGRAPHIC", "Long Vargraphic", P, "LongBinary", none, P, "BLOB", "BLOB", {SQL_LONGVARBINARY}, SQL_LONGVARBINARY, 0, L},
};
// clang-format on

constexpr AdoTypeInfo Undefined
    = { -1, "Not Defined!", none, "Not Defined!", none, P, none, none, P, none, none, {}, SQL_VARCHAR, 0, 0 };

} // namespace

const AdoTypeInfo &info(int adoType)
{
    // ADO's codes all lie below 256: an index over them, built once.
    static const auto index = [] {
        std::array<const AdoTypeInfo *, 256> byCode {};
        for (const AdoTypeInfo &row : Rows)
            byCode[std::size_t(row.code)] = &row;
        return byCode;
    }();
    if (adoType < 0 || adoType >= int(index.size()) || !index[std::size_t(adoType)])
        return Undefined;
    return *index[std::size_t(adoType)];
}

int describedAs(int sqlType)
{
    if (sqlType == 0)
        return 0;
    for (const AdoTypeInfo &row : Rows) {
        if (row.describedFrom[0] == sqlType || row.describedFrom[1] == sqlType)
            return row.code;
    }
    return 0;
}

int fromSyscols(const QString &syscolsType)
{
    for (const AdoTypeInfo &row : Rows) {
        if (!row.syscolsReads)
            continue;
        for (const QString &name : QString::fromLatin1(row.syscolsReads).split(QLatin1Char(' '))) {
            if (name == syscolsType)
                return row.code;
        }
    }
    return 0;
}

int toOdbc(int adoType)
{
    return info(adoType).odbcType;
}

bool isFixedLength(int t)
{
    return info(t).is(AdoTypeInfo::Fixed);
}

bool isLong(int t)
{
    return info(t).is(AdoTypeInfo::Long);
}

bool isCharacter(int t)
{
    return info(t).is(AdoTypeInfo::Character);
}

long fixedSize(int t)
{
    return info(t).fixedSize;
}

QString constantName(int t)
{
    return QString::fromLatin1(info(t).constant);
}

} // namespace AdoTypes
