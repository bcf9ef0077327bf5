#include "AdoHelpers.h"

#include <ombRuntime/AdoTypes.h>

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
    return AdoTypes::constantName(t);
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

QStringList DecodeFieldAttributes(qint32 attributes)
{
    // The order is the one the property sheet has always listed them in.
    static const struct
    {
        qint32 bit;
        const char *label;
    } table[] = {
        { 0x1000, "Cache Deferred" },
        { 0x10, "Fixed Field" },
        { 0x2000, "Is a Chapter" },
        { 0x4, "Updateable" },
        { 0x8, "Unknown Updateable" },
        { 0x200, "Row Version" },
        { 0x100, "Row ID" },
        { 0x4000, "Negative Scale" },
        { 0x2, "May Defer" },
        { 0x40, "Can Read Nulls" },
        { 0x80, "Is a long field" },
        { 0x8000, "Is a key column" },
        { 0x10000, "Is a row URL" },
        { 0x20, "Field is Nullable" },
        { 0x20000, "Field is the default stream" },
        { 0x40000, "Field is a collection" },
    };
    QStringList labels;
    for (const auto &entry : table)
        if (attributes & entry.bit)
            labels << QString::fromLatin1(entry.label);
    return labels;
}

QString DecodeProperties(qint32 attributes)
{
    if (attributes == 0)
        return QStringLiteral("Not Supported;");
    QString out;
    out += (attributes & 1) ? QStringLiteral("Required;") : QStringLiteral(";");
    out += (attributes & 2) ? QStringLiteral("Optional;") : QStringLiteral(";");
    out += (attributes & 512) ? QStringLiteral("Read;") : QStringLiteral(";");
    out += (attributes & 1024) ? QStringLiteral("Write;") : QStringLiteral(";");
    return out;
}

bool IsNumericField(const AdoField &field)
{
    return isNumericType(field.Type());
}

QString ADOtoSQLType(int adoType, long definedSize, int precision, int numericScale)
{
    const QString n = QString::number(definedSize);
    const auto ps = [&] { return QString::number(precision) + QLatin1Char(',') + QString::number(numericScale); };
    switch (adoType) {
    case 0:
        return QStringLiteral("Empty");
    case 2:
        return QStringLiteral("Smallint");
    case 3:
        return QStringLiteral("INTEGER");
    case 4:
        return QStringLiteral("Single");
    case 5:
        return QStringLiteral("Double Precision");
    case 6:
        return QStringLiteral("decimal(12,4)");
    case 7:
        return QStringLiteral("Date");
    case 8:
        return QStringLiteral("graphic(") + n + QLatin1Char(')');
    case 9:
        return QStringLiteral("I Dispatch");
    case 10:
        return QStringLiteral("Error");
    case 11:
        return QStringLiteral("smallint");
    case 12:
        return QStringLiteral("blob");
    case 13:
        return QStringLiteral("I Unknown");
    case 14:
        return QStringLiteral("Decimal(") + ps() + QLatin1Char(')');
    case 16:
    case 17:
    case 18:
        return QStringLiteral("Smallint");
    case 19:
        return QStringLiteral("INTEGER");
    case 20:
        return QStringLiteral("BigInt");
    case 21:
        return QStringLiteral("BIGINT");
    case 64:
        return QStringLiteral("File Time");
    case 72:
        return QStringLiteral("GUID");
    case 128:
        return QStringLiteral("graphic(") + n + QLatin1Char(')');
    case 129:
    case 130:
        return QStringLiteral("Char(") + n + QLatin1Char(')');
    case 131:
        return QStringLiteral("Decimal(") + ps() + QLatin1Char(')');
    case 132:
        return QStringLiteral("User Defined");
    case 133:
        return QStringLiteral("Date");
    case 134:
        return QStringLiteral("Time");
    case 135:
        return QStringLiteral("Timestamp");
    case 136:
        return QStringLiteral("Chapter");
    case 138:
        return QStringLiteral("Prop Variant");
    case 139:
        return QStringLiteral("Numeric");
    case 200:
    case 202:
        return QStringLiteral("VarChar(") + n + QLatin1Char(')');
    case 201:
        return QStringLiteral("Long VarChar");
    case 203:
        return QStringLiteral("Long Vargraphic");
    case 204:
        return QStringLiteral("Vargraphic(") + n + QLatin1Char(')');
    case 205:
        return QStringLiteral("Long Vargraphic");
    default:
        return QString(); // 137 too: it has no column type
    }
}

QString ADOtoSQLType(const AdoField &field)
{
    const int type = field.Type();
    long size = 0;
    int precision = 0;
    int scale = 0;
    // Only the types whose text carries a size read it, as a field without the
    // property must still give its text.
    switch (type) {
    case 8:
    case 128:
    case 129:
    case 130:
    case 200:
    case 202:
    case 204:
        size = field.DefinedSize();
        break;
    case 14:
    case 131:
        precision = field.Precision();
        scale = field.NumericScale();
        break;
    default:
        break;
    }
    return ADOtoSQLType(type, size, precision, scale);
}

AdoRecordsetPtr MakeDisconnectedRecordset(AdoRecordset &source)
{
    auto copy = AdoRecordset::create();
    if (source.State() == adStateClosed)
        return copy;
    const int count = source.Fields().Count();
    for (int i = 0; i < count; ++i) {
        const AdoField &f = source.Fields().Item(i);
        copy->Fields().Append(f.Name(), f.Type(), f.DefinedSize());
        AdoField &g = copy->Fields().Item(i);
        g.setAttributes(f.Attributes());
        g.setNumericScale(f.NumericScale());
        g.setPrecision(f.Precision());
    }
    copy->Open();
    // Copied to the end: the row limit that once sat in this loop tested the
    // field count and so never limited rows (it only emptied wide results).
    while (!source.Eof()) {
        copy->AddNew();
        for (int i = 0; i < count; ++i)
            copy->Fields().Item(i).setValue(source.Fields().Item(i).Value());
        copy->Update();
        source.MoveNext();
    }
    return copy;
}

} // namespace AdoHelpers
