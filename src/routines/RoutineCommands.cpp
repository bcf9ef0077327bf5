#include "RoutineCommands.h"

#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/ClText.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/SqlText.h>

RoutineCommands::Outcome RoutineCommands::failure(AdoConnection &connection, const QString &fallback)
{
    Outcome out;
    if (connection.Errors().Count() > 0) {
        const AdoError &e = connection.Errors().Item(0);
        out.nativeError = e.NativeError();
        out.sqlState = e.SQLState();
        out.details
            = e.Description() + QLatin1Char(' ') + e.SQLState() + QLatin1Char('/') + QString::number(e.NativeError());
    } else {
        out.details = fallback;
    }
    return out;
}

RoutineCommands::Outcome RoutineCommands::runHostCommand(
    const std::shared_ptr<AdoConnection> &connection, const QString &separator, const QString &command)
{
    if (!connection)
        return { false, QStringLiteral("Not connected"), 0 };
    QString call = command;
    MakeQcmdexcCall(call, separator);
    connection->Errors().Clear();
    try {
        connection->Execute(call);
    } catch (const OmbError &e) {
        return failure(*connection, e.description());
    }
    return { true, {}, 0 };
}

RoutineCommands::Outcome RoutineCommands::compile(
    const std::shared_ptr<AdoConnection> &connection, const QString &separator, const QString &text)
{
    if (!connection)
        return { false, QStringLiteral("Not connected"), 0 };
    runHostCommand(connection, separator, QStringLiteral("dltf qtemp/qsqlsrc"));
    runHostCommand(connection, separator, QStringLiteral("dltf qtemp/qsqltemp"));
    // The two deletions fail whenever the files are absent; their errors must not
    // be read as the compile's.
    connection->Errors().Clear();
    try {
        connection->Execute(text);
    } catch (const OmbError &e) {
        Outcome out = failure(*connection, e.description());
        connection->Errors().Clear();
        return out;
    }
    return { true, {}, 0 };
}

QString RoutineCommands::readQtempSource(
    const std::shared_ptr<AdoConnection> &connection, const QString &separator, const QString &file)
{
    if (!connection)
        return {};
    try {
        const AdoRecordsetPtr rs = AdoRecordset::create();
        rs->setCacheSize(1000);
        rs->Open(QStringLiteral("select srcdta,srcseq from QTEMP") + separator + file
                + QStringLiteral(" order by srcseq for read only"),
            connection);
        QString text;
        while (!rs->Eof()) {
            text += rs->Fields().Item(0).Value().toString() + QStringLiteral("\r\n");
            rs->MoveNext();
        }
        rs->Close();
        return text;
    } catch (const OmbError &) {
        connection->Errors().Clear();
        return {};
    }
}

QString RoutineCommands::dropStatement(
    RoutineKind kind, const QString &schema, const QString &name, const QString &separator)
{
    const QString object = omb::db2Name(schema) + separator + omb::db2Name(name);
    switch (kind) {
    case RoutineKind::Procedure:
        return QStringLiteral("drop specific procedure ") + object;
    case RoutineKind::Function:
        return QStringLiteral("drop specific function ") + object;
    case RoutineKind::Trigger:
        return QStringLiteral("drop trigger ") + object;
    }
    return {};
}

RoutineCommands::Outcome RoutineCommands::drop(const std::shared_ptr<AdoConnection> &connection, RoutineKind kind,
    const QString &schema, const QString &name, const QString &separator)
{
    if (!connection)
        return { false, QStringLiteral("Not connected"), 0 };
    connection->Errors().Clear();
    try {
        connection->Execute(dropStatement(kind, schema, name, separator));
    } catch (const OmbError &e) {
        return failure(*connection, e.description());
    }
    return { true, {}, 0 };
}

RoutineCommands::Outcome RoutineCommands::setHostDebug(
    const std::shared_ptr<AdoConnection> &connection, const QString &separator, bool on)
{
    return runHostCommand(
        connection, separator, on ? QStringLiteral("strdbg updprod(*yes)") : QStringLiteral("enddbg"));
}

QString RoutineCommands::RetrieveRoutineTextDB2U(
    const std::shared_ptr<AdoConnection> &connection, const QString &schema, const QString &specificName)
{
    const AdoRecordsetPtr rs = AdoRecordset::create();
    rs->setCursorLocation(adUseClient);
    rs->Open(QStringLiteral("SELECT text FROM syscat.routines where specificname=") + omb::sqlLiteral(specificName)
            + QStringLiteral(" and routineschema=") + omb::sqlLiteral(schema),
        connection);
    if (rs->Eof()) {
        rs->Close();
        throw OmbError(123321123, QStringLiteral("AS400Utils"), QStringLiteral("Error Retrieveing Procedure Code"));
    }
    // The driver hands the text over as characters; no code page guess is made.
    const QString text = rs->Fields().Item(0).Value().toString();
    rs->Close();
    return text;
}
