/*
 * Maps ADO type codes and field attribute bits to the names, defaults and SQL column types the
 * dialogs and result window show. Type names, numeric class and SQL shape come from the runtime's
 * per-code type table; TypeDefault alone holds its own list of codes. The SQL type text is built
 * either from a field, reading only the sizes its type's shape uses, or from a code with sizes
 * given directly. MakeDisconnectedRecordset copies a recordset's field definitions and remaining
 * rows into a new in-memory one.
 */
#include "AdoHelpers.h"

#include <ombRuntime/AdoTypeInfo.h>
#include <ombRuntime/AdoTypes.h>

#include <QDateTime>

namespace AdoHelpers {

bool isNumericType(int t)
{
    return AdoTypes::info(t).is(AdoTypeInfo::Numeric);
}

QString decodeType(int t)
{
    return AdoTypeInfo::text(AdoTypes::info(t).description);
}

QString DecodeADODataType(int t)
{
    return AdoTypes::constantName(t);
}

QVariant TypeDefault(int t)
{
    // The integer and exact-number codes all start as a 16-bit zero; the floating-point codes
    // start as 0.0, and unknown codes as an empty string.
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
    // Codes 7 and 135 start at the current date and time; milliseconds are dropped by rebuilding
    // the time from hours, minutes and seconds only.
    case 135: {
        const QDateTime now = QDateTime::currentDateTime();
        // whole seconds, as the user would type them
        return QVariant(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second())));
    }
    case 133:
        // Code 133 gives today at midnight, and code 134 the current time as "hh:mm:ss" text
        // rather than a time value.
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
    // Each bit is tested on its own, so several set bits give several labels: 0x24 gives
    // "Updateable" then "Field is Nullable".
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
    // Each piece always adds at least ";", so the result has four pieces: 513 (bits 1 and 512)
    // gives "Required;;Read;;", and 4 gives ";;;;".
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
    const AdoTypeInfo &type = AdoTypes::info(adoType);
    const QString name = AdoTypeInfo::text(type.sqlType);
    // A Size type with name "Char" and size 10 gives "Char(10)"; a PrecisionScale type with 11 and
    // 2 gives "Decimal(11,2)"; a Plain type gives its name alone, and the unused sizes are
    // ignored.
    switch (type.sqlShape) {
    case AdoTypeShape::Size:
        return QStringLiteral("%1(%2)").arg(name).arg(definedSize);
    case AdoTypeShape::PrecisionScale:
        return QStringLiteral("%1(%2,%3)").arg(name).arg(precision).arg(numericScale);
    case AdoTypeShape::Plain:
        break;
    }
    return name;
}

QString ADOtoSQLType(const AdoField &field)
{
    const int type = field.Type();
    long size = 0;
    int precision = 0;
    int scale = 0;
    // Only the types whose text carries a size read it, as a field without the
    // property must still give its text.
    switch (AdoTypes::info(type).sqlShape) {
    case AdoTypeShape::Size:
        size = field.DefinedSize();
        break;
    case AdoTypeShape::PrecisionScale:
        precision = field.Precision();
        scale = field.NumericScale();
        break;
    case AdoTypeShape::Plain:
        break;
    }
    return ADOtoSQLType(type, size, precision, scale);
}

AdoRecordsetPtr MakeDisconnectedRecordset(AdoRecordset &source)
{
    auto copy = AdoRecordset::create();
    if (source.State() == adStateClosed)
        return copy;
    // The field count is read once and used for both the definitions and each row, so field i of
    // the copy matches field i of the source by position.
    const int count = source.Fields().Count();
    for (int i = 0; i < count; ++i) {
        const AdoField &f = source.Fields().Item(i);
        // Attributes, scale and precision are set on the appended field after Append, which takes
        // only the name, type and size.
        copy->Fields().Append(f.Name(), f.Type(), f.DefinedSize());
        AdoField &g = copy->Fields().Item(i);
        g.setAttributes(f.Attributes());
        g.setNumericScale(f.NumericScale());
        g.setPrecision(f.Precision());
    }
    // All fields are appended before the copy is opened; rows are added only after it.
    copy->Open();
    // Copied to the end: the row limit that once sat in this loop tested the
    // field count and so never limited rows (it only emptied wide results).
    while (!source.Eof()) {
        copy->AddNew();
        for (int i = 0; i < count; ++i)
            copy->Fields().Item(i).setValue(source.Fields().Item(i).Value());
        // Each row is written with Update before the source moves on.
        copy->Update();
        source.MoveNext();
    }
    return copy;
}

} // namespace AdoHelpers
