/*
 * Holds the wizard's choices, with defaults for a new function, which text() turns into the CREATE
 * FUNCTION heading.
 */
#pragma once

#include "RoutineParameter.h"

#include <QList>
#include <QString>

// What the function declaration wizard's fields hold; text() is the heading of
// the CREATE FUNCTION statement they describe.
struct FunctionDeclaration
{
    // True gives LANGUAGE SQL and BEGIN and drops the external clauses.
    bool sqlFunction = true;
    QString library;
    QString name;
    QString specificName;
    QString language = QStringLiteral("C");
    QString sqlUse = QStringLiteral("NO SQL");
    QString externalName;
    QString parameterStyle = QStringLiteral("SQL");
    QString externalAction = QStringLiteral("NO EXTERNAL ACTION");
    bool allowParallel = false;
    bool dbInfo = false;
    bool calledOnNullInput = false;
    bool deterministic = false;
    bool finalCall = false;
    bool scratchpad = false;
    // Follows SCRATCHPAD only when scratchpad is set.
    QString scratchSize = QStringLiteral("0");
    QString returnType = QStringLiteral("CHAR");
    // Used as text, so a character return type defaults to "CHAR(0)".
    QString returnLength = QStringLiteral("0");
    QString returnPrecision = QStringLiteral("0");
    QList<RoutineParameter> parameters;

    QString text(const QString &catalogSeparator) const;
};
