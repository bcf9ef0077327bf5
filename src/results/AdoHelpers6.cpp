/*
 * Turns ADO field and property metadata into text and copies a recordset's rows. Attribute flags
 * become labels, property flags a four-part text, type codes column type text, and an open
 * recordset a new one holding its fields and remaining rows.
 */
#include "AdoHelpers6.h"

#include "AdoHelpers.h"

namespace AdoHelpers {

// Labels follow the table's order, not bit order: 0x24 gives "Updateable" then "Field is
// Nullable". Bits missing from the table are dropped, and 0 gives an empty list.
QStringList DecodeFieldAttributes(qint32 attributes)
{
    // The order is the one the property sheet has always listed them in.
    static const struct
    {
        qint32 bit;
        const char *label;
    } table[] = {
        {0x1000, "Cache Deferred"},  {0x10, "Fixed Field"},           {0x2000, "Is a Chapter"},
        {0x4, "Updateable"},         {0x8, "Unknown Updateable"},      {0x200, "Row Version"},
        {0x100, "Row ID"},           {0x4000, "Negative Scale"},       {0x2, "May Defer"},
        {0x40, "Can Read Nulls"},    {0x80, "Is a long field"},        {0x8000, "Is a key column"},
        {0x10000, "Is a row URL"},   {0x20, "Field is Nullable"},      {0x20000, "Field is the default stream"},
        {0x40000, "Field is a collection"},
    };
    QStringList labels;
    for (const auto &entry : table)
        if (attributes & entry.bit)
            labels << QString::fromLatin1(entry.label);
    return labels;
}

QString DecodeProperties(qint32 attributes)
{
    // Zero means the property has no flags at all.
    if (attributes == 0)
        return QStringLiteral("Not Supported;");
    // Each of the four parts always ends with ";", so a part that is not set stays an empty slot:
    // 513 (1 + 512) gives "Required;;Read;;".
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
    // Size and precision are used only by the types whose text carries them: type 200 with size 50
    // gives "VarChar(50)", and type 14 with precision 10 and scale 2 gives "Decimal(10,2)".
    const QString n = QString::number(definedSize);
    const auto ps = [&] { return QString::number(precision) + QLatin1Char(',') + QString::number(numericScale); };
    switch (adoType) {
    case 0: return QStringLiteral("Empty");
    case 2: return QStringLiteral("Smallint");
    case 3: return QStringLiteral("INTEGER");
    case 4: return QStringLiteral("Single");
    case 5: return QStringLiteral("Double Precision");
    case 6: return QStringLiteral("decimal(12,4)");
    case 7: return QStringLiteral("Date");
    case 8: return QStringLiteral("graphic(") + n + QLatin1Char(')');
    case 9: return QStringLiteral("I Dispatch");
    case 10: return QStringLiteral("Error");
    case 11: return QStringLiteral("smallint");
    case 12: return QStringLiteral("blob");
    case 13: return QStringLiteral("I Unknown");
    case 14: return QStringLiteral("Decimal(") + ps() + QLatin1Char(')');
    case 16:
    case 17:
    case 18: return QStringLiteral("Smallint");
    case 19: return QStringLiteral("INTEGER");
    case 20: return QStringLiteral("BigInt");
    case 21: return QStringLiteral("BIGINT");
    case 64: return QStringLiteral("File Time");
    case 72: return QStringLiteral("GUID");
    case 128: return QStringLiteral("graphic(") + n + QLatin1Char(')');
    case 129:
    case 130: return QStringLiteral("Char(") + n + QLatin1Char(')');
    case 131: return QStringLiteral("Decimal(") + ps() + QLatin1Char(')');
    case 132: return QStringLiteral("User Defined");
    case 133: return QStringLiteral("Date");
    case 134: return QStringLiteral("Time");
    case 135: return QStringLiteral("Timestamp");
    case 136: return QStringLiteral("Chapter");
    case 138: return QStringLiteral("Prop Variant");
    case 139: return QStringLiteral("Numeric");
    case 200:
    case 202: return QStringLiteral("VarChar(") + n + QLatin1Char(')');
    case 201: return QStringLiteral("Long VarChar");
    case 203: return QStringLiteral("Long Vargraphic");
    case 204: return QStringLiteral("Vargraphic(") + n + QLatin1Char(')');
    case 205: return QStringLiteral("Long Vargraphic");
    // Any code not listed gives an empty string.
    default: return QString(); // 137 too: it has no column type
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
    case 8: case 128: case 129: case 130: case 200: case 202: case 204:
        size = field.DefinedSize();
        break;
    // Only these two types format precision and scale; every other type gets zeros it never reads.
    case 14: case 131:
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
    // A closed source yields the new recordset unopened and without fields.
    if (source.State() == adStateClosed)
        return copy;
    const int count = source.Fields().Count();
    for (int i = 0; i < count; ++i) {
        const AdoField &f = source.Fields().Item(i);
        // The appended field is then at index i, which the next line relies on to set its
        // remaining metadata.
        copy->Fields().Append(f.Name(), f.Type(), f.DefinedSize());
        AdoField &g = copy->Fields().Item(i);
        g.setAttributes(f.Attributes());
        g.setNumericScale(f.NumericScale());
        g.setPrecision(f.Precision());
    }
    // Opened only after all fields are defined, since rows are added next.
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
