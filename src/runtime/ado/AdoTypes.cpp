#include <ombRuntime/AdoTypes.h>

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

int toOdbc(int adoType)
{
    switch (adoType) {
    case adSmallInt:
    case adUnsignedTinyInt:
    case adUnsignedSmallInt:
        return SQL_SMALLINT;
    case adTinyInt:
        return SQL_TINYINT;
    case adInteger:
    case adUnsignedInt:
        return SQL_INTEGER;
    case adBigInt:
    case adUnsignedBigInt:
        return SQL_BIGINT;
    case adSingle:
        return SQL_REAL;
    case adDouble:
        return SQL_DOUBLE;
    case adCurrency:
    case adDecimal:
        return SQL_DECIMAL;
    case adNumeric:
    case adVarNumeric:
        return SQL_NUMERIC;
    case adBoolean:
        return SQL_BIT;
    case adDate:
    case adDBTimeStamp:
    case adFileTime:
    case adDBFileTime:
        return SQL_TYPE_TIMESTAMP;
    case adDBDate:
        return SQL_TYPE_DATE;
    case adDBTime:
        return SQL_TYPE_TIME;
    case adChar:
        return SQL_CHAR;
    case adWChar:
        return SQL_WCHAR;
    case adVarWChar:
    case adBSTR:
        return SQL_WVARCHAR;
    case adLongVarChar:
        return SQL_LONGVARCHAR;
    case adLongVarWChar:
        return SQL_WLONGVARCHAR;
    case adBinary:
        return SQL_BINARY;
    case adVarBinary:
        return SQL_VARBINARY;
    case adLongVarBinary:
        return SQL_LONGVARBINARY;
    case adGUID:
        return SQL_GUID;
    default:
        return SQL_VARCHAR;
    }
}

bool isFixedLength(int t)
{
    switch (t) {
    case adSmallInt:
    case adInteger:
    case adSingle:
    case adDouble:
    case adCurrency:
    case adDate:
    case adBoolean:
    case adDecimal:
    case adTinyInt:
    case adUnsignedTinyInt:
    case adUnsignedSmallInt:
    case adUnsignedInt:
    case adBigInt:
    case adUnsignedBigInt:
    case adFileTime:
    case adGUID:
    case adBinary:
    case adChar:
    case adWChar:
    case adNumeric:
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp:
        return true;
    default:
        return false;
    }
}

bool isLong(int t)
{
    return t == adLongVarChar || t == adLongVarWChar || t == adLongVarBinary;
}

bool isCharacter(int t)
{
    return t == adChar || t == adVarChar || t == adWChar || t == adVarWChar || t == adLongVarChar
        || t == adLongVarWChar;
}

long fixedSize(int t)
{
    switch (t) {
    case adTinyInt:
    case adUnsignedTinyInt:
        return 1;
    case adSmallInt:
    case adUnsignedSmallInt:
    case adBoolean:
        return 2;
    case adInteger:
    case adUnsignedInt:
    case adSingle:
        return 4;
    case adDouble:
    case adCurrency:
    case adDate:
    case adBigInt:
    case adUnsignedBigInt:
    case adFileTime:
        return 8;
    case adDecimal:
    case adGUID:
    case adDBTimeStamp:
        return 16;
    case adNumeric:
        return 19;
    case adDBDate:
    case adDBTime:
        return 6;
    default:
        return 0;
    }
}

QString constantName(int t)
{
    switch (t) {
    case adEmpty:
    case adError:
        return QStringLiteral("adEmpty");
    case adSmallInt:
        return QStringLiteral("adSmallInt");
    case adInteger:
        return QStringLiteral("adInteger");
    case adSingle:
        return QStringLiteral("adSingle");
    case adDouble:
        return QStringLiteral("adDouble");
    case adCurrency:
        return QStringLiteral("adCurrency");
    case adDate:
        return QStringLiteral("adDate");
    case adBSTR:
        return QStringLiteral("adBSTR");
    case adIDispatch:
        return QStringLiteral("adIDispatch");
    case adBoolean:
        return QStringLiteral("adBoolean");
    case adVariant:
        return QStringLiteral("adVariant");
    case adIUnknown:
        return QStringLiteral("adIUnknown");
    case adDecimal:
        return QStringLiteral("adDecimal");
    case adTinyInt:
        return QStringLiteral("adTinyInt");
    case adUnsignedTinyInt:
        return QStringLiteral("adUnsignedTinyInt");
    case adUnsignedSmallInt:
        return QStringLiteral("adUnsignedSmallInt");
    case adUnsignedInt:
        return QStringLiteral("adUnsignedInt");
    case adBigInt:
        return QStringLiteral("adBigInt");
    case adUnsignedBigInt:
        return QStringLiteral("adUnsignedBigInt");
    case adFileTime:
        return QStringLiteral("adFileTime");
    case adGUID:
        return QStringLiteral("adGUID");
    case adBinary:
        return QStringLiteral("adBinary");
    case adChar:
        return QStringLiteral("adChar");
    case adWChar:
        return QStringLiteral("adWChar");
    case adNumeric:
        return QStringLiteral("adNumeric");
    case adUserDefined:
        return QStringLiteral("adUserDefined");
    case adDBDate:
        return QStringLiteral("adDBDate");
    case adDBTime:
        return QStringLiteral("adDBTime");
    case adDBTimeStamp:
        return QStringLiteral("adDBTimeStamp");
    case adChapter:
        return QStringLiteral("adChapter");
    case adDBFileTime:
        return QStringLiteral("adDBFileTime");
    case adPropVariant:
        return QStringLiteral("adPropVariant");
    case adVarNumeric:
        return QStringLiteral("adVarNumeric");
    case adVarChar:
        return QStringLiteral("adVarChar");
    case adLongVarChar:
        return QStringLiteral("adLongVarChar");
    case adVarWChar:
        return QStringLiteral("adVarWChar");
    case adLongVarWChar:
        return QStringLiteral("adLongVarWChar");
    case adVarBinary:
        return QStringLiteral("adVarBinary");
    case adLongVarBinary:
        return QStringLiteral("adLongVarBinary");
    default:
        return QStringLiteral("Not Defined!");
    }
}

} // namespace AdoTypes
