/*
 * Builds the heading line by line with CRLF ends. The library-qualified name and the tab-indented
 * parameter list come first, then RETURNS and the clauses. External functions get EXTERNAL NAME,
 * PARAMETER STYLE, LANGUAGE, scratchpad, final call and DBINFO clauses. SQL functions get LANGUAGE
 * SQL and end with BEGIN.
 */
#include "FunctionDeclaration.h"

#include "RoutineTypeText.h"

QString FunctionDeclaration::text(const QString &catalogSeparator) const
{
    const QString crLf = QStringLiteral("\r\n");
    QString s = QStringLiteral("CREATE FUNCTION ");
    // An empty library leaves the name unqualified.
    if (!library.isEmpty())
        s += library + catalogSeparator;
    s += name + crLf + QStringLiteral("\t")
        + RoutineTypeText::parameterList(parameters, RoutineTypeText::Style::Function);

    RoutineParameter ret;
    ret.dataType = returnType;
    ret.length = returnLength;
    ret.precision = returnPrecision;
    QString returns;
    // Character types take returnLength as it stands, e.g. CHAR with "10" gives "CHAR(10)"; others
    // go through typeText with length and precision.
    switch (RoutineTypeText::group(returnType)) {
    case RoutineTypeText::Group::Character:
        returns = returnType + QStringLiteral("(") + returnLength + QStringLiteral(")");
        break;
    default:
        returns = RoutineTypeText::typeText(ret, RoutineTypeText::Style::Function);
        break;
    }

    auto line = [&](const QString &clause) { s += clause + crLf; };
    line(QStringLiteral("RETURNS ") + returns);
    if (!sqlFunction) {
        line(QStringLiteral("EXTERNAL NAME ") + externalName);
        line(QStringLiteral("PARAMETER STYLE ") + parameterStyle);
        line(QStringLiteral("LANGUAGE ") + language);
    } else {
        line(QStringLiteral("LANGUAGE SQL"));
    }
    if (!specificName.isEmpty())
        line(QStringLiteral("SPECIFIC NAME ") + specificName);
    line(deterministic ? QStringLiteral("DETERMINISTIC") : QStringLiteral("NOT DETERMINISTIC"));
    // sqlUse and externalAction are written as they stand, so they must already hold whole
    // clauses.
    line(sqlUse);
    if (calledOnNullInput)
        line(QStringLiteral("CALLED ON NULL INPUT"));
    line(externalAction);
    if (!sqlFunction) {
        line(scratchpad ? QStringLiteral("SCRATCHPAD ") + scratchSize : QStringLiteral("NO SCRATCHPAD"));
        line(finalCall ? QStringLiteral("FINAL CALL") : QStringLiteral("NO FINAL CALL"));
    }
    line(allowParallel ? QStringLiteral("ALLOW PARALLEL") : QStringLiteral("DISALLOW PARALLEL"));
    if (!sqlFunction)
        line(dbInfo ? QStringLiteral("DBINFO") : QStringLiteral("NO DBINFO"));
    else
        line(QStringLiteral("BEGIN"));
    return s;
}
