#pragma once
#include "IsamColumn.h"

#include <QList>
#include <QString>

class AdoField;
class AdoFields;

// The table an export creates, as the wizard's "Setup Table" grid first shows
// it: one line per field of the source, in field order, with the target
// column type (TypeAsStr), length, scale, whether NULL is allowed, and the
// target column name the user may change.
namespace ExportTableStructure {

struct Line
{
    QString sourceName; // "SQL Col Name"
    QString adoType; // "SQL Type": the ADO type code in decimal
    QString typeDesc; // "Type Desc"
    QString length; // "Length"
    QString scale; // "Prec"
    QString nulls; // "Nulls": "Y" or "N"
    QString targetName; // "Target Col Name"
    // Not shown: the field is a NUMERIC or DECIMAL column that its driver
    // describes as a double (SQLite's), with the digits it declares (0 where
    // it declares none). See IsamColumn.
    bool decimal = false;
    int precision = 0;
};

// The target column type for a field: "Short", "Long", "Single", "Double",
// "Currency", "Decimal(p,s)", "VarChar(n)" (n up to 255), "LongText",
// "VarBinary(n)", "LongBinary", "DateTime", "Bit"; the empty text for a type
// no target keeps (which the run then refuses to create).
QString TypeAsStr(const AdoField &field);
Line lineFor(const AdoField &field);
QList<Line> linesFor(const AdoFields &fields);
// The target's column for a line, as the grid holds it when the export starts.
IsamColumn columnFor(const Line &line);

} // namespace ExportTableStructure
