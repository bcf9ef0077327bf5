/*
 * Builds the opening of a CREATE TRIGGER statement from the declaration's fields, one CRLF-ended
 * line per clause, ending with BEGIN. TriggerReferencing::allowed decides which of the four
 * REFERENCING names may appear. A name typed for a clause that the timing, event, granularity and
 * mode rule out is dropped.
 */
#include "TriggerDeclaration.h"

#include "TriggerReferencing.h"

#include <ombRuntime/SqlText.h>

namespace {

QString qualified(const QString &library, const QString &separator, const QString &name)
{
    // Without a library the name stands alone: a lone separator would not parse.
    return library.isEmpty() ? name : library + separator + name;
}

} // namespace

QString TriggerDeclaration::text(const QString &catalogSeparator) const
{
    const QString crLf = QStringLiteral("\r\n");
    QString s = QStringLiteral("CREATE TRIGGER ") + qualified(library, catalogSeparator, name) + crLf;
    s += timing + QLatin1Char(' ') + event;
    // Example: ticked columns A and B give " OF ", A's db2Name, ", " and CRLF, then a tab and B's
    // db2Name. The column list is written only for an UPDATE event.
    if (event == QStringLiteral("UPDATE") && !updateColumns.isEmpty()) {
        s += QStringLiteral(" OF ");
        for (qsizetype i = 0; i < updateColumns.size(); ++i) {
            if (i > 0)
                s += QStringLiteral("\t");
            s += omb::db2Name(updateColumns.at(i));
            if (i + 1 < updateColumns.size())
                s += QStringLiteral(", ") + crLf;
        }
    }
    s += crLf;
    s += QStringLiteral(" ON ") + qualified(library, catalogSeparator, tableName) + crLf;

    const TriggerReferencing allowed = TriggerReferencing::allowed(timing, event, forEach, mode);
    bool first = true;
    auto clause = [&](bool enabled, const QString &head, const QString &value) {
        if (!enabled || value.isEmpty())
            return;
        // Only the first clause written carries the REFERENCING keyword; an empty name adds
        // nothing even where the clause is allowed.
        s += (first ? QStringLiteral("REFERENCING ") : QString()) + head + value + crLf;
        first = false;
    };
    clause(allowed.oldRow, QStringLiteral("OLD ROW AS "), oldRowAs);
    clause(allowed.oldTable, QStringLiteral("OLD TABLE AS "), oldTableAs);
    clause(allowed.newRow, QStringLiteral("NEW ROW AS "), newRowAs);
    clause(allowed.newTable, QStringLiteral("NEW TABLE AS "), newTableAs);
    s += forEach + QLatin1Char(' ') + mode + crLf;
    s += QStringLiteral("BEGIN");
    return s;
}
