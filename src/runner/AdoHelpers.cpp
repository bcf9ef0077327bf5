#include "AdoHelpers.h"

#include "AdoTypes.h"

#include <QDateTime>

namespace AdoHelpers {

bool isNumericType(int t)
{
    return (t >= 2 && t <= 6) || t == 14 || (t >= 16 && t <= 21) || t == 131 || t == 139;
}

QString decodeType(int t)
{
    switch (t) {
    case adEmpty:
        return QStringLiteral("Empty");
    case adSmallInt:
        return QStringLiteral("Small Integer");
    case adInteger:
        return QStringLiteral("Integer");
    case adSingle:
        return QStringLiteral("Single");
    case adDouble:
        return QStringLiteral("Double");
    case adCurrency:
        return QStringLiteral("Currency");
    case adDate:
        return QStringLiteral("Date, Base Double");
    case adBSTR:
        return QStringLiteral("Unicode String");
    case adIDispatch:
        return QStringLiteral("I Dispatch");
    case adError:
        return QStringLiteral("Error");
    case adBoolean:
        return QStringLiteral("Boolean");
    case adVariant:
        return QStringLiteral("Variant");
    case adIUnknown:
        return QStringLiteral("I Unknown");
    case adDecimal:
        return QStringLiteral("Decimal");
    case adTinyInt:
        return QStringLiteral("Tiny Integer");
    case adUnsignedTinyInt:
        return QStringLiteral("Unsigned Tinyint");
    case adUnsignedSmallInt:
        return QStringLiteral("Unsigned Smallint");
    case adUnsignedInt:
        return QStringLiteral("Unsigned Int");
    case adBigInt:
        return QStringLiteral("BigInt");
    case adUnsignedBigInt:
        return QStringLiteral("Unsigned Big Int");
    case adFileTime:
        return QStringLiteral("File Time");
    case adGUID:
        return QStringLiteral("GUID");
    case adBinary:
        return QStringLiteral("Binary");
    case adChar:
        return QStringLiteral("Character");
    case adWChar:
        return QStringLiteral("Char , NTS");
    case adNumeric:
    case adVarNumeric:
        return QStringLiteral("Numeric");
    case adUserDefined:
        return QStringLiteral("User Defined");
    case adDBDate:
        return QStringLiteral("Date, Database");
    case adDBTime:
        return QStringLiteral("Time, Database");
    case adDBTimeStamp:
        return QStringLiteral("Timestamp, Database");
    case adChapter:
        return QStringLiteral("Chapter");
    case adPropVariant:
        return QStringLiteral("Prop Variant");
    case adVarChar:
        return QStringLiteral("Var Char");
    case adLongVarChar:
        return QStringLiteral("Long Var Char");
    case adVarWChar:
        return QStringLiteral("Var Char, NTS");
    case adLongVarWChar:
        return QStringLiteral("Long Var NTS CHAR");
    case adVarBinary:
        return QStringLiteral("Var Binary");
    case adLongVarBinary:
        return QStringLiteral("Long Var Binary");
    default:
        return QString();
    }
}

QString DecodeADODataType(int t)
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

QVariant TypeDefault(int t)
{
    switch (t) {
    case 2:
    case 3:
    case 4:
    case 9:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 131:
    case 138:
    case 139:
        return QVariant(qint16(0));
    case 5:
    case 14:
        return QVariant(0.0);
    case 6:
        return QVariant(0.0);
    case 7:
    case 135: {
        const QDateTime now = QDateTime::currentDateTime();
        // whole seconds, as the user would type them
        return QVariant(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second())));
    }
    case 133:
        return QVariant(QDateTime(QDate::currentDate(), QTime(0, 0)));
    case 134:
        return QVariant(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
    case 11:
        return QVariant(true);
    default:
        return QVariant(QString());
    }
}

} // namespace AdoHelpers
