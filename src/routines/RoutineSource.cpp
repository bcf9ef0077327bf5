/*
 * Picks the RoutineSource: AS/400 mode always gives Host. Otherwise the connection's DBMS Name
 * must equal one of two exact strings; anything else, or no connection, gives Other.
 */
#include "RoutineSource.h"

#include <ombRuntime/AdoConnection.h>

RoutineSource routineSourceOf(bool as400Mode, AdoConnection *connection)
{
    if (as400Mode)
        return RoutineSource::Host;
    if (!connection)
        return RoutineSource::Other;
    const QString dbms = connection->Properties().value(QStringLiteral("DBMS Name")).toString();
    if (dbms == QLatin1String("DB2/NT"))
        return RoutineSource::Db2Nt;
    if (dbms == QLatin1String("Microsoft SQL Server"))
        return RoutineSource::SqlServer;
    return RoutineSource::Other;
}
