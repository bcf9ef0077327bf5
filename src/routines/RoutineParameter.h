#pragma once

#include <QString>

// One row of a declaration wizard's parameter grid, the cells as typed.
struct RoutineParameter
{
    QString name;
    QString direction;
    QString dataType;
    QString length;
    QString precision;
    QString modifier1;
    QString modifier2;
};
