#pragma once

#include "RoutineParameter.h"

#include <QList>
#include <QString>
#include <QStringList>

// The data types a declaration wizard offers and the SQL text it writes for a
// parameter or a return type. Cell texts go in as typed: the wizard builds text
// for the user to finish, the database judges it at compile time.
class RoutineTypeText
{
public:
    enum class Group { Character, Graphic, Decimal, NoLength, Other };
    enum class Style { Procedure, Function };

    static QStringList dataTypes();
    static QString dataTypeList(); // bar-separated, as a grid cell editor takes it
    static Group group(const QString &dataType);

    static bool lengthEditable(const QString &dataType);
    static bool precisionEditable(const QString &dataType);
    // The drop-down items for Modifiers 1, empty when the cell is not editable.
    static QStringList modifierChoices(const QString &dataType);
    static QString defaultModifier(const QString &dataType);

    // True when the text converts to a number; value receives it.
    static bool holdsNumber(const QString &text, double *value = nullptr);

    static QString typeText(const RoutineParameter &p, Style style);
    // "( " entries ")" with entries lined up under the first.
    static QString parameterList(const QList<RoutineParameter> &params, Style style);
};
