#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <sql.h>
#include <sqlext.h>

namespace omb {

// Whether the connection's driver is psqlODBC, whose faults the program works
// around (here, and in how it reads dates: DriverDates.h).
OMB_RUNTIME_EXPORT bool isPsqlOdbc(SQLHDBC connection);

// SQLProcedureColumns, as every caller in the program makes it. psqlODBC
// (13.02) frees the result of its own catalog query twice when the server
// refuses that query (a statement timeout, a relation, function or operator
// found on the user's path that fails): the program would end by a
// segmentation fault instead of reporting an error. On psqlODBC the relations,
// functions and operators its query reads are first read by a query of the
// program's own on the same statement, every value it would take; where that
// fails, its error stands on the statement (SQL_ERROR, read with
// SQLGetDiagRec as the catalog call's) and the driver's call is not made.
// A refusal that comes between the two (a cancel) is not covered.
OMB_RUNTIME_EXPORT SQLRETURN procedureColumns(SQLHDBC connection, SQLHSTMT statement, SQLCHAR *catalog,
    SQLSMALLINT catalogLength, SQLCHAR *schema, SQLSMALLINT schemaLength, SQLCHAR *procedure,
    SQLSMALLINT procedureLength, SQLCHAR *column, SQLSMALLINT columnLength);

} // namespace omb
