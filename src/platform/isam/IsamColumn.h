#pragma once
#include <QString>

// One column of a table an export creates: its name in the target, its type
// text ("VarChar(10)", "Decimal(9,2)", "DateTime", ...; see IsamType) and
// whether it refuses NULL. dateOnly says that a DateTime column holds dates
// without a time of day (a DATE column of the source), which targets with a
// date type of their own (dBASE, Paradox) keep in it; timeOnly that it holds
// times of day without a date (a TIME column), which a target with a time
// type of its own (Paradox 5) keeps in that. decimal says that a Double column
// holds a NUMERIC or DECIMAL column of the source, which its driver describes
// as a double (SQLite's, though SQLite keeps such a column's integers whole
// past 2^53), and precision the digits that column declares, 0 where it
// declares none: a target whose number type is a double keeps such a column
// in it only where the declared digits fit in one.
struct IsamColumn
{
    QString name;
    QString typeText;
    bool notNull = false;
    bool dateOnly = false;
    bool timeOnly = false;
    bool decimal = false;
    int precision = 0;
};
