/*
 * Wraps the runtime's command and recordset calls used by catalog readers: text commands with
 * positional VARCHAR parameters opened as client-side recordsets, CL text sent through
 * MakeQcmdexcCall and Execute, and one null test for column values.
 */
#include "HostCatalogQuery.h"

#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoParameters.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/ClText.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/Session.h>

QString HostCatalogQuery::separator(const QString &given)
{
    // Only an exact "/" passes; "", "/ " or anything else becomes ".".
    return given == QLatin1String("/") ? given : QStringLiteral(".");
}

QString HostCatalogQuery::separator()
{
    return separator(Session::instance().CatalogSeparator());
}

std::shared_ptr<AdoRecordset> HostCatalogQuery::open(
    const std::shared_ptr<AdoConnection> &connection, const QString &sql, const QList<QString> &values, long cacheSize)
{
    const AdoCommandPtr cmd = AdoCommand::create();
    cmd->setActiveConnection(connection);
    cmd->setCommandText(sql);
    cmd->setCommandType(adCmdText);
    int n = 0;
    // Values bind in order as P1, P2 and so on, each a VARCHAR input sized 128.
    for (const QString &v : values)
        cmd->Parameters().Append(cmd->CreateParameter(QStringLiteral("P%1").arg(++n), adVarChar, adParamInput, 128, v));
    const AdoRecordsetPtr rs = AdoRecordset::create();
    rs->setCacheSize(cacheSize);
    rs->setCursorLocation(adUseClient);
    rs->Open(cmd);
    return rs;
}

void HostCatalogQuery::command(const std::shared_ptr<AdoConnection> &connection, const QString &cl)
{
    QString call = cl;
    MakeQcmdexcCall(call, separator());
    connection->Execute(call);
}

bool HostCatalogQuery::isNull(const QVariant &value)
{
    // An invalid value, a null value and the runtime's DB null all count as null.
    return !value.isValid() || value.isNull() || omb::isDbNull(value);
}

QString HostCatalogQuery::text(const QVariant &value)
{
    return isNull(value) ? QString() : value.toString();
}
