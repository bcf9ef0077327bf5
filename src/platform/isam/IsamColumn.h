#pragma once
#include <QString>

// One column of a table an export creates: its name in the target, its type
// text ("VarChar(10)", "Decimal(9,2)", "DateTime", ...; see IsamType) and
// whether it refuses NULL. dateOnly says that a DateTime column holds dates
// without a time of day (a DATE column of the source), which targets with a
// date type of their own (dBASE, Paradox) keep in it; timeOnly that it holds
// times of day without a date (a TIME column), which a target with a time
// type of its own (Paradox 5) keeps in that.
struct IsamColumn
{
    QString name;
    QString typeText;
    bool notNull = false;
    bool dateOnly = false;
    bool timeOnly = false;
};
