#include "TriggerReferencing.h"

TriggerReferencing TriggerReferencing::allowed(
    const QString &timing, const QString &event, const QString &forEach, const QString &mode)
{
    const bool ins = event == QStringLiteral("INSERT");
    const bool del = event == QStringLiteral("DELETE");
    const bool upd = event == QStringLiteral("UPDATE");
    const bool before = timing == QStringLiteral("BEFORE");
    const bool db2sql = mode == QStringLiteral("MODE DB2SQL");
    TriggerReferencing r;
    if (forEach == QStringLiteral("FOR EACH ROW")) {
        r.newRow = ins || upd;
        r.oldRow = del || upd;
        if (!before && db2sql) {
            r.newTable = r.newRow;
            r.oldTable = r.oldRow;
        }
    } else if (db2sql && !before) {
        r.newTable = ins || upd;
        r.oldTable = del || upd;
    }
    // A statement trigger before the event has no transition rows or tables
    // on the server, so nothing may be named.
    return r;
}
