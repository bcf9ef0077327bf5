#pragma once

#include "RoutineParameter.h"

#include <QList>
#include <QString>

// What the procedure declaration wizard's fields hold; text() is the heading of
// the CREATE PROCEDURE statement they describe.
struct ProcedureDeclaration
{
    bool sqlProcedure = true;
    QString library;
    QString name;
    QString externalName;
    QString language = QStringLiteral("C");
    QString sqlUse = QStringLiteral("NO SQL");
    QString specificName;
    QString parameterStyle = QStringLiteral("SQL");
    QString resultSets = QStringLiteral("NONE");
    QString setCount = QStringLiteral("0");
    bool deterministic = false;
    bool dbInfo = false;
    bool calledOnNullInput = false;
    QList<RoutineParameter> parameters;

    QString text(const QString &catalogSeparator) const;
};
