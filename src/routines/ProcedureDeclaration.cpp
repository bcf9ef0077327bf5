/*
 * Writes the heading of a CREATE PROCEDURE statement from the wizard's fields, one clause per CR
 * LF line. An SQL procedure gets LANGUAGE SQL and ends with BEGIN, ready for a body; an external
 * one gets EXTERNAL NAME, PARAMETER STYLE, LANGUAGE and a DBINFO clause.
 */
#include "ProcedureDeclaration.h"

#include "RoutineTypeText.h"

QString ProcedureDeclaration::text(const QString &catalogSeparator) const
{
    const QString crLf = QStringLiteral("\r\n");
    QString s = QStringLiteral("CREATE PROCEDURE ");
    if (!library.isEmpty())
        s += library + catalogSeparator;
    s += name + crLf + QStringLiteral("\t")
        + RoutineTypeText::parameterList(parameters, RoutineTypeText::Style::Procedure);

    auto line = [&](const QString &clause) { s += clause + crLf; };
    if (!sqlProcedure) {
        line(QStringLiteral("EXTERNAL NAME ") + externalName);
        line(QStringLiteral("PARAMETER STYLE ") + parameterStyle);
    } else {
        line(QStringLiteral("LANGUAGE SQL"));
    }
    // setCount counts only when it holds a positive number. Example: RESULT SET with 1 gives
    // RESULT SET 1, with 3 gives RESULT SETS 3, and with 0 gives no clause, as NONE does.
    double sets = 0;
    const bool counted = RoutineTypeText::holdsNumber(setCount, &sets) && sets > 0;
    if (resultSets == QStringLiteral("RESULT SET") && counted) {
        line(sets == 1 ? QStringLiteral("RESULT SET 1") : QStringLiteral("RESULT SETS ") + setCount);
    } else if (resultSets == QStringLiteral("DYNAMIC RESULT SETS")) {
        // The server needs the count; without one the clause would not compile.
        line(counted ? QStringLiteral("DYNAMIC RESULT SETS ") + setCount.trimmed()
                     : QStringLiteral("DYNAMIC RESULT SETS 1"));
    }
    if (!sqlProcedure)
        line(QStringLiteral("LANGUAGE ") + language);
    if (!specificName.isEmpty())
        line(QStringLiteral("SPECIFIC NAME ") + specificName);
    line(deterministic ? QStringLiteral("DETERMINISTIC") : QStringLiteral("NOT DETERMINISTIC"));
    line(sqlUse);
    if (calledOnNullInput)
        line(QStringLiteral("CALLED ON NULL INPUT"));
    if (!sqlProcedure)
        line(dbInfo ? QStringLiteral("DBINFO") : QStringLiteral("NO DBINFO"));
    else
        line(QStringLiteral("BEGIN"));
    return s;
}
