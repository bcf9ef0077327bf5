/*
 * Assembles the quick select SQL text line by line with CR LF breaks, passing every column,
 * library and table name through omb::db2Name.
 */
#include "QuickSelectStatement.h"

#include <ombRuntime/SqlText.h>

QString QuickSelectStatement::build(const QStringList &columns, const QString &library, const QString &table,
    bool schemasSupported, const QString &separator)
{
    const QString crLf = QStringLiteral("\r\n");
    QString sql = QStringLiteral("SELECT ") + crLf;
    // Every column but the last ends in ", " and the last in a space, so for two columns the first
    // line ends with a comma and the second does not.
    for (int i = 0; i < columns.size(); ++i)
        sql += QLatin1Char('\t') + omb::db2Name(columns.at(i))
            + (i + 1 < columns.size() ? QStringLiteral(", ") : QStringLiteral(" ")) + crLf;
    sql += QStringLiteral(" FROM ");
    // Without schemas the table stands alone after FROM.
    if (schemasSupported)
        sql += omb::db2Name(library) + separator;
    return sql + omb::db2Name(table) + QLatin1Char(';');
}
