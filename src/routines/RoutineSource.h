#pragma once

#include <QString>

class AdoConnection;

// Where the routine lists and texts of a connection come from: the QSYS2 views
// of the host, the SYSCAT views of a DB2 for LUW server, or the provider's schema
// rowsets. Outside AS/400 mode the provider's "DBMS Name" decides.
enum class RoutineSource { Host, Db2Nt, SqlServer, Other };

RoutineSource routineSourceOf(bool as400Mode, AdoConnection *connection);
