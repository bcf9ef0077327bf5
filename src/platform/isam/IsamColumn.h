#pragma once
#include <QString>

// One column of a table an export creates: its name in the target, its type
// text ("VarChar(10)", "Decimal(9,2)", "DateTime", ...; see IsamType) and
// whether it refuses NULL.
struct IsamColumn
{
    QString name;
    QString typeText;
    bool notNull = false;
};
