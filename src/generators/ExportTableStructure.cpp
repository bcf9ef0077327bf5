#include "ExportTableStructure.h"

#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoTypeInfo.h>

namespace ExportTableStructure {

namespace {

// Text and binary columns up to this size keep their size; longer ones are long columns.
constexpr long LongFrom = 256;
// The host's widest decimal (DB2 for i's DECIMAL(63,s)), the most IsamType takes.
constexpr int MaxPrecision = 63;

QString sized(const char *shortName, const char *longName, long size)
{
    if (size >= LongFrom || size <= 0)
        return QString::fromLatin1(longName);
    return QStringLiteral("%1(%2)").arg(QLatin1String(shortName)).arg(size);
}

} // namespace

QString TypeAsStr(const AdoField &field)
{
    const AdoTypeInfo &type = AdoTypes::info(field.Type());
    switch (type.exportShape) {
    case AdoTypeShape::Size:
        return sized(type.exportType, type.exportLongType, field.DefinedSize());
    case AdoTypeShape::PrecisionScale: {
        // A driver that gives no precision gets the widest decimal, so no digit is refused.
        const int p = field.Precision() >= 1 && field.Precision() <= MaxPrecision ? field.Precision() : MaxPrecision;
        const int s = field.NumericScale() >= 0 && field.NumericScale() <= p ? field.NumericScale() : 0;
        return QStringLiteral("%1(%2,%3)").arg(QLatin1String(type.exportType)).arg(p).arg(s);
    }
    case AdoTypeShape::Plain:
        break;
    }
    return AdoTypeInfo::text(type.exportType);
}

Line lineFor(const AdoField &field)
{
    Line l;
    l.sourceName = field.Name();
    l.adoType = QString::number(field.Type());
    l.typeDesc = TypeAsStr(field);
    l.length = QString::number(field.Precision() == 255 ? field.DefinedSize() : long(field.Precision()));
    l.scale = QString::number(field.NumericScale() == 255 ? 0 : field.NumericScale());
    // A field the source may give NULL for takes NULL in the target; updatable,
    // fixed or long flags say nothing about that.
    const long attributes = field.Attributes() < 0 ? 0 : field.Attributes();
    l.nulls = attributes & (adFldIsNullable | adFldMayBeNull) ? QStringLiteral("Y") : QStringLiteral("N");
    l.targetName = field.Name();
    // SQLite's driver describes NUMERIC and DECIMAL columns as doubles, with
    // the declared digits as the column size (a double's own, 54, or 255
    // where none are declared); SQLite keeps their integers whole.
    const QString typeName = field.Properties().value(QStringLiteral("Type Name")).toString().trimmed();
    if (field.Type() == adDouble
        && (typeName.startsWith(QLatin1String("numeric"), Qt::CaseInsensitive)
            || typeName.startsWith(QLatin1String("decimal"), Qt::CaseInsensitive))) {
        l.decimal = true;
        const qlonglong size = field.Properties().value(QStringLiteral("Column Size")).toLongLong();
        l.precision = size >= 1 && size <= MaxPrecision ? int(size) : 0;
    }
    return l;
}

QList<Line> linesFor(const AdoFields &fields)
{
    QList<Line> out;
    for (const AdoField &f : fields)
        out << lineFor(f);
    return out;
}

IsamColumn columnFor(const Line &line)
{
    const int adoType = line.adoType.toInt();
    return IsamColumn { line.targetName, line.typeDesc, line.nulls == u"N", adoType == adDBDate, adoType == adDBTime,
        line.decimal, line.precision };
}

} // namespace ExportTableStructure
