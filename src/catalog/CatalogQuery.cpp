/*
 * Sends the catalog's queries, schema rowsets and host commands through the runtime's ADO classes
 * and counts each one in a file-wide counter that roundTrips reads. open builds a text command,
 * binds its values either to the parameters the provider derives or to varchar inputs it makes
 * itself, and then opens the recordset. requireConnection supplies an open connection for these
 * calls.
 */
#include "CatalogQuery.h"

#include "CatalogModel.h"
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/OmbError.h>

namespace {

// Only grows; nothing in this file resets it.
qint64 g_roundTrips = 0;

} // namespace

namespace CatalogQuery {

qint64 roundTrips()
{
    return g_roundTrips;
}

OmbError asError(const std::exception &e)
{
    if (const auto *o = dynamic_cast<const OmbError *>(&e))
        return *o;
    // Any other exception becomes error number -1 with source "Catalog" and its what() text
    // decoded as local 8-bit.
    return OmbError(-1, QStringLiteral("Catalog"), QString::fromLocal8Bit(e.what()));
}

OmbError noCurrentRecord(const QString &source)
{
    return OmbError(AdoErrorCode::adErrNoCurrentRecord, source,
        QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. Requested "
                       "operation requires a current record."));
}

void countRoundTrip()
{
    ++g_roundTrips;
}

std::shared_ptr<AdoRecordset> schema(
    const std::shared_ptr<AdoConnection> &connection, int schemaKind, const QList<QVariant> &restrictions)
{
    // Checked before counting, so a call without a connection adds no round trip.
    if (!connection)
        throw OmbError(
            AdoErrorCode::adErrInvalidConnection, QStringLiteral("Catalog"), QStringLiteral("No connection."));
    ++g_roundTrips;
    return connection->OpenSchema(schemaKind, restrictions);
}

void execute(const std::shared_ptr<AdoConnection> &connection, const QString &sql)
{
    ++g_roundTrips;
    connection->Execute(sql);
}

std::shared_ptr<AdoConnection> requireConnection()
{
    const auto conn = CatalogModel::Connection();
    if (!conn || conn->State() != adStateOpen)
        throw OmbError(AdoErrorCode::adErrInvalidConnection, QStringLiteral("Catalog"),
            QStringLiteral("The connection cannot be used to perform this operation. It is either closed "
                           "or invalid in this context."));
    return conn;
}

std::shared_ptr<AdoRecordset> open(const std::shared_ptr<AdoConnection> &connection, const QString &sql,
    const QStringList &parameters, long cacheSize, Cursor cursor, long timeout)
{
    const AdoCommandPtr cmd = AdoCommand::create();
    cmd->setActiveConnection(connection);
    cmd->setCommandText(sql);
    cmd->setCommandType(adCmdText);
    if (timeout >= 0)
        cmd->setCommandTimeout(timeout);
    if (!parameters.isEmpty()) {
        bool derived = false;
        try {
            cmd->Parameters().Refresh();
            // The derived list is used only when its count matches the values given; a refresh
            // that raises, or that yields another count, falls back to parameters made by hand.
            derived = cmd->Parameters().Count() == parameters.size();
        } catch (const OmbError &) {
        }
        if (!derived) {
            cmd->Parameters().clear();
            // Named Param1, Param2 and so on, each sized to its value's length but at least 1, so
            // an empty value still gets size 1.
            for (int i = 0; i < parameters.size(); ++i)
                cmd->Parameters().Append(cmd->CreateParameter(QStringLiteral("Param%1").arg(i + 1), adVarChar,
                    adParamInput, qMax<long>(1, parameters[i].size())));
        }
        // Values are bound by position in both cases, so their order must follow the placeholders
        // in sql.
        for (int i = 0; i < parameters.size(); ++i)
            cmd->Parameters().Item(i).setValue(parameters[i]);
    }
    const AdoRecordsetPtr rs = AdoRecordset::create();
    rs->setCacheSize(cacheSize);
    if (cursor == Cursor::Client)
        rs->setCursorLocation(adUseClient);
    // Counted before Open, so a query the provider rejects still counts as a round trip.
    ++g_roundTrips;
    rs->Open(cmd);
    return rs;
}

} // namespace CatalogQuery
