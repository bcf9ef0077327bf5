#pragma once
#include <QList>
#include <ombRuntime/OmbError.h>

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class AdoConnection;
class AdoRecordset;

// Opens a catalog query whose names travel as parameters, never in the text.
namespace CatalogQuery {

enum class Cursor { Server, Client };

// Prepares the text on the connection, lets the provider derive its parameters
// (appending text parameters by hand when it cannot), sets the values in order
// and opens the rows. timeout < 0 keeps the connection's command time-out.
// Raises the provider's error.
std::shared_ptr<AdoRecordset> open(const std::shared_ptr<AdoConnection> &connection, const QString &sql,
    const QStringList &parameters, long cacheSize, Cursor cursor, long timeout = -1);

// The connection the catalog runs on; raises when there is none or it is closed.
std::shared_ptr<AdoConnection> requireConnection();

// A schema rowset of the connection; raises the provider's error.
std::shared_ptr<AdoRecordset> schema(
    const std::shared_ptr<AdoConnection> &connection, int schemaKind, const QList<QVariant> &restrictions = {});
// Runs a statement that returns no rows (a host command); raises the provider's error.
void execute(const std::shared_ptr<AdoConnection> &connection, const QString &sql);

// Every query, schema rowset and command the catalog sends counts one round
// trip, so that tests and benchmarks can tell a load that asks once per kind
// from one that asks once per table.
qint64 roundTrips();
// The error a failed load keeps for the window that asked.
OmbError asError(const std::exception &e);
// ADO's error for a read without a current row.
OmbError noCurrentRecord(const QString &source);
// For a query the catalog opens itself.
void countRoundTrip();

} // namespace CatalogQuery
