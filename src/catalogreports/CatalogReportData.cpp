/*
 * Opens the host report recordsets on a given connection. Each public function first checks that
 * the connection is open. fileAttributes and databaseRelations run a host command built from the
 * library and file through QCMDEXC before opening their query. tableIndexes, schemaColumns and
 * tableColumns bind their arguments as parameters of a fixed query. Every recordset is opened with
 * a client-side cursor through a command.
 */
#include "CatalogReportData.h"

#include "CatalogReportSql.h"

#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoError.h>
#include <ombRuntime/AdoErrors.h>
#include <ombRuntime/AdoParameter.h>
#include <ombRuntime/AdoParameters.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/ClText.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Session.h>

namespace {

const QString Source = QStringLiteral("CatalogReports");

// A null connection or one whose State is 0 raises OmbError 30101.
AdoConnectionPtr checked(const AdoConnectionPtr &connection)
{
    if (!connection || connection->State() == 0)
        throw OmbError(30101, Source, QStringLiteral("There is no open connection for the report."));
    return connection;
}

// An empty command means the library and file could not form a host command, which raises 30102
// with both names trimmed.
void runHostCommand(
    const AdoConnectionPtr &connection, const QString &command, const QString &library, const QString &file)
{
    if (command.isEmpty())
        throw OmbError(30102, Source,
            QStringLiteral("\"%1/%2\" is no host file name: library and file are 1 to 10 letters, digits, "
                           "$, # or @ and _, starting with a letter, $, # or @.")
                .arg(library.trimmed(), file.trimmed()));
    QString call = command;
    // Wraps the command in place as a QCMDEXC call, using the session's catalog separator.
    MakeQcmdexcCall(call, Session::instance().CatalogSeparator());
    // Errors are cleared first so that only messages from this call count. The first message
    // becomes OmbError 30103, and the list is cleared again.
    connection->Errors().Clear();
    connection->Execute(call);
    // Messages the command left behind mean it did not do its work.
    if (connection->Errors().Count() > 0) {
        const QString message = connection->Errors().Item(0).Description();
        connection->Errors().Clear();
        throw OmbError(30103, Source, message);
    }
}

// Refresh fetches the query's parameter list, and the values are set by position. For example,
// tableIndexes passes file, library, file and library for the query's four parameters in that
// order.
AdoRecordsetPtr open(
    const AdoConnectionPtr &connection, const QString &sql, long cacheSize, const QList<QVariant> &values = {})
{
    const AdoCommandPtr command = AdoCommand::create();
    command->setActiveConnection(connection);
    command->setCommandText(sql);
    if (!values.isEmpty()) {
        command->Parameters().Refresh();
        for (int i = 0; i < values.size(); ++i)
            command->Parameters().Item(i).setValue(values.at(i));
    }
    const AdoRecordsetPtr rs = AdoRecordset::create();
    rs->setCacheSize(cacheSize);
    rs->setCursorLocation(adUseClient);
    rs->Open(command);
    return rs;
}

} // namespace

namespace CatalogReportData {

AdoRecordsetPtr fileAttributes(const AdoConnectionPtr &connection, const QString &library, const QString &file)
{
    checked(connection);
    runHostCommand(connection, CatalogReportSql::fileAttributesCommand(library, file), library, file);
    return open(connection, CatalogReportSql::fileAttributesQuery(Session::instance().CatalogSeparator()), 100);
}

AdoRecordsetPtr databaseRelations(const AdoConnectionPtr &connection, const QString &library, const QString &file)
{
    checked(connection);
    runHostCommand(connection, CatalogReportSql::databaseRelationsCommand(library, file), library, file);
    return open(connection, CatalogReportSql::databaseRelationsQuery(Session::instance().CatalogSeparator()), 100);
}

AdoRecordsetPtr tableIndexes(const AdoConnectionPtr &connection, const QString &library, const QString &file)
{
    checked(connection);
    return open(connection, CatalogReportSql::tableIndexesQuery(), 1000, { file, library, file, library });
}

AdoRecordsetPtr schemaColumns(const AdoConnectionPtr &connection, const QString &library)
{
    checked(connection);
    return open(connection, CatalogReportSql::schemaColumnsQuery(), 1000, { library });
}

AdoRecordsetPtr tableColumns(const AdoConnectionPtr &connection, const QString &library, const QString &table)
{
    checked(connection);
    return open(connection, CatalogReportSql::tableColumnsQuery(), 1000, { library, table });
}

} // namespace CatalogReportData
