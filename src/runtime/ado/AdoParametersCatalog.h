#pragma once
// Private to the ADO stand-in: a procedure's parameters as the host's catalog
// declares them (QSYS2.SYSPARMS), for a call's parameter refresh.
#include <QList>
#include <QString>
#include <QStringList>

#include <sql.h>

class AdoConnection;

namespace AdoParametersCatalog {

struct Declared
{
    QString name;
    int direction = 0; // an ADO parameter direction
    // The declared type as an ODBC SQL type, column size and decimal digits;
    // sqlType 0 where the catalog's type has no ODBC type of its own (a
    // distinct type, DECFLOAT, XML, ROWID): the driver's description stands.
    int sqlType = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
};

// The ODBC description of a type as the host's catalog names it (DATA_TYPE, in
// either of its spellings), with its CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION,
// NUMERIC_SCALE and CCSID (65535: FOR BIT DATA).
void describe(Declared &out, const QString &dataType, qint64 length, int precision, int scale, int ccsid);

// The parameters of the procedure a call names (its name parts as written, a
// library first where it has one, else found along the SQL path) that takes
// exactly `markers` parameters, in their order; empty when the catalog cannot
// be read, or no procedure or more than one of that name in its library takes
// that many. The names are bound as parameters of the catalog query, never
// spliced into it.
QList<Declared> read(AdoConnection &conn, const QStringList &nameParts, int markers, const QString &separator);

} // namespace AdoParametersCatalog
