/*
 * Maps a connection to the splitter's dialect. AS/400 mode decides outright; otherwise the trimmed
 * DBMS name's prefix, compared without case, picks PostgreSQL, SQLite or DB2 for i, and any other
 * name gives Generic.
 */
#include "SqlDialect.h"

SqlDialect sqlDialectFor(const QString &dbmsName, bool as400Mode)
{
    if (as400Mode)
        return SqlDialect::Db2ForI;
    const QString name = dbmsName.trimmed();
    if (name.startsWith(QLatin1StringView("PostgreSQL"), Qt::CaseInsensitive))
        return SqlDialect::PostgreSQL;
    if (name.startsWith(QLatin1StringView("SQLite"), Qt::CaseInsensitive))
        return SqlDialect::SQLite;
    // DB2 for i names itself so through IBM's drivers.
    if (name.startsWith(QLatin1StringView("DB2/400"), Qt::CaseInsensitive)
        || name.startsWith(QLatin1StringView("DB2 UDB for AS/400"), Qt::CaseInsensitive))
        return SqlDialect::Db2ForI;
    return SqlDialect::Generic;
}
