#pragma once
// Private to the ADO stand-in: the ODBC environment, diagnostics and the raising
// of numbered errors.
#include <ombRuntime/AdoError.h>

#include <QList>
#include <QString>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>

class AdoConnection;

namespace AdoOdbc {

// The one ODBC 3 environment of the process.
SQLHENV environment();

inline bool succeeded(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// Every diagnostic record of a handle, numbered as the ODBC provider of ADO numbers them.
QList<AdoError> diagnostics(SQLSMALLINT handleType, SQLHANDLE handle, bool failed);

// The HRESULT for an SQLSTATE of a failed call.
long numberForState(const QString &sqlState);

// Raises OmbError(number, source, description).
[[noreturn]] void raise(long number, const QString &description, const QString &source = QString());

// Records the diagnostics of a handle in the connection's Errors (when there are
// any) and, when rc is a failure, raises the first of them.
void check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, AdoConnection *connection, const QString &what);

QString getInfoString(SQLHDBC dbc, SQLUSMALLINT info);
qint64 getInfoNumber(SQLHDBC dbc, SQLUSMALLINT info, int bytes);

// Text of a column read with SQLGetData, or an invalid QVariant for NULL.
QVariant getText(SQLHSTMT stmt, SQLUSMALLINT column);

// A struct holding the source name of provider errors.
inline QString providerSource()
{
    return QStringLiteral("Microsoft OLE DB Provider for ODBC Drivers");
}

} // namespace AdoOdbc
