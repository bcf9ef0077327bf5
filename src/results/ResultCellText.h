#pragma once
#include <QString>
#include <QVariant>

class ResultRow;

// The text a result grid shows for one value of a result row.
class ResultCellText
{
public:
    // A database NULL.
    static QString nullText() { return QStringLiteral("#NULL#"); }
    // A value the provider could not deliver, or whose read failed otherwise:
    // the cell must show that something is there, never stay empty.
    static QString errorText() { return QStringLiteral("++++++++"); }

    // The value's plain text as VB's conversion to text gives it.
    static QString text(const QVariant &value);
    // Reads field `index` of the row; never raises. `failed` (optional) tells
    // whether the read failed.
    static QString read(const ResultRow &row, int index, bool *failed = nullptr);
};
