#include "RoutineCommands.h"
#include "RoutineLists.h"

#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoParameter.h>
#include <ombRuntime/AdoParameters.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/ClText.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/SqlText.h>

#include <QDate>
#include <QRegularExpression>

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

bool RoutineCommands::alreadyExists(const Outcome &outcome)
{
    return !outcome.ok
        && (outcome.nativeError == -454 || outcome.nativeError == -601 || outcome.sqlState == QLatin1String("42723")
            || outcome.sqlState == QLatin1String("42710"));
}

QString RoutineCommands::alreadyExistsMessage(const QString &text)
{
    static const QRegularExpression created(
        QStringLiteral("\\bCREATE\\s+(?:OR\\s+REPLACE\\s+)?(PROCEDURE|FUNCTION|TRIGGER)\\s+([^\\s(]*)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = created.match(text);
    const QString kind = m.hasMatch() ? m.captured(1).toUpper() : QStringLiteral("PROCEDURE");
    QString name;
    if (kind == QLatin1String("PROCEDURE")) {
        try {
            name = RoutineLists::GetProcName(text);
        } catch (const OmbError &) {
        }
        return QStringLiteral("Procedure named ") + name
            + QStringLiteral(" already exists.  If you want to write over this procedure, please go to the procedure "
                             "list and drop the procedure before attempting to compile it.");
    }
    // A function or trigger is named as the procedure is: without its library.
    name = m.captured(2);
    if (const qsizetype slash = name.indexOf(QLatin1Char('/')); slash >= 0)
        name = name.mid(slash + 1);
    if (const qsizetype dot = name.indexOf(QLatin1Char('.')); dot >= 0)
        name = name.mid(dot + 1);
    const QString what = kind.toLower();
    return what.at(0).toUpper() + what.mid(1) + QStringLiteral(" named ") + name
        + QStringLiteral(" already exists.  If you want to write over this %1, please go to the %1 list and drop the "
                         "%1 before attempting to compile it.")
              .arg(what);
}

RoutineCommands::CreatedRoutine RoutineCommands::createdRoutine(const QString &text)
{
    static const QRegularExpression created(
        QStringLiteral("\\bCREATE\\s+(?:OR\\s+REPLACE\\s+)?(PROCEDURE|FUNCTION|TRIGGER)\\s+"
                       "(\"(?:[^\"]|\"\")*\"|[^\\s(./\"]+)(?:\\s*[./]\\s*(\"(?:[^\"]|\"\")*\"|[^\\s(./\"]+))?"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = created.match(text);
    if (!m.hasMatch())
        return {};
    const auto hostName = [](const QString &written) {
        if (written.startsWith(QLatin1Char('"')))
            return written.mid(1, written.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        return written.toUpper();
    };
    CreatedRoutine r;
    r.kind = m.captured(1).toUpper();
    if (m.captured(3).isEmpty()) {
        r.name = hostName(m.captured(2));
    } else {
        r.library = hostName(m.captured(2));
        r.name = hostName(m.captured(3));
    }
    return r;
}

bool RoutineCommands::routineOnHost(
    const std::shared_ptr<AdoConnection> &connection, const QString &separator, const QString &text)
{
    const CreatedRoutine r = createdRoutine(text);
    if (!connection || r.kind.isEmpty())
        return false;
    const bool trigger = r.kind == QLatin1String("TRIGGER");
    const QString column = trigger ? QStringLiteral("trigger") : QStringLiteral("routine");
    QString sql = QStringLiteral("select count(*) from qsys2") + separator
        + (trigger ? QStringLiteral("systriggers") : QStringLiteral("sysroutines")) + QStringLiteral(" where ") + column
        + QStringLiteral("_name = ") + omb::sqlLiteral(r.name);
    if (!r.library.isEmpty())
        sql += QStringLiteral(" and ") + column + QStringLiteral("_schema = ") + omb::sqlLiteral(r.library);
    connection->Errors().Clear();
    try {
        const AdoRecordsetPtr rs = connection->Execute(sql);
        const bool found = !rs->Eof() && rs->Fields().Item(0).Value().toLongLong() > 0;
        rs->Close();
        return found;
    } catch (const OmbError &) {
        connection->Errors().Clear();
        return false;
    }
}

QString RoutineCommands::notCompiledMessage(const QString &text, const Outcome &outcome)
{
    const CreatedRoutine r = createdRoutine(text);
    const QString what = r.kind.isEmpty() ? QStringLiteral("routine") : r.kind.toLower();
    const QString name = r.library.isEmpty() ? r.name : r.library + QLatin1Char('.') + r.name;
    return QStringLiteral("The %1 %2 was not compiled, and the server holds no %1 of that name now: if it was "
                          "dropped to be compiled again, it is gone until this text compiles. The editor keeps the "
                          "text; correct it and compile again, or save it to a file.\r\n\r\nThe server "
                          "answered: %3")
        .arg(what, name, outcome.details);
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
    const std::shared_ptr<AdoConnection> &connection, const QString &separator, const QString &text, bool onHost)
{
    if (!connection)
        return { false, QStringLiteral("Not connected"), 0 };
    if (onHost) {
        runHostCommand(connection, separator, QStringLiteral("dltf qtemp/qsqlsrc"));
        runHostCommand(connection, separator, QStringLiteral("dltf qtemp/qsqltemp"));
    }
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

RoutineCommands::Outcome RoutineCommands::compileViaRunSqlStm(
    const std::shared_ptr<AdoConnection> &connection, const QString &separator, const QStringList &lines)
{
    if (!connection)
        return { false, QStringLiteral("Not connected"), 0 };
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).size() > RunSqlStmLineLength)
            return { false,
                QStringLiteral("Line %1 holds %2 characters; a record of QTEMP/A holds %3.")
                    .arg(i + 1)
                    .arg(lines.at(i).size())
                    .arg(RunSqlStmLineLength),
                0 };
    }
    // The deletions fail whenever the files are absent, which is no failure here.
    for (const char *command : { "dltf qtemp/qsqlsrc", "dltf qtemp/qsqltemp" })
        runHostCommand(connection, separator, QString::fromLatin1(command));
    for (const char *command : { "strdbg updprod(*YES)", "dltf qtemp/a" })
        runHostCommand(connection, separator, QString::fromLatin1(command));
    for (const char *command : { "CRTSRCPF FILE(QTEMP/A) RCDLEN(200)", "ADDPFM FILE(QTEMP/A) MBR(B)" }) {
        const Outcome out = runHostCommand(connection, separator, QString::fromLatin1(command));
        if (!out.ok)
            return out;
    }
    // The source date as the record takes it: today as a number, month first.
    const qlonglong date = QDate::currentDate().toString(QStringLiteral("MMddyy")).toLongLong();
    connection->Errors().Clear();
    try {
        const AdoCommandPtr cmd = AdoCommand::create();
        cmd->setActiveConnection(connection);
        cmd->setCommandText(QStringLiteral("insert into qtemp") + separator + QStringLiteral("a values (?,?,?)"));
        cmd->Parameters().Append(cmd->CreateParameter(QStringLiteral("SRCSEQ"), adInteger, adParamInput, 4, 0));
        cmd->Parameters().Append(cmd->CreateParameter(QStringLiteral("SRCDAT"), adInteger, adParamInput, 4, date));
        cmd->Parameters().Append(
            cmd->CreateParameter(QStringLiteral("SRCDTA"), adVarChar, adParamInput, RunSqlStmLineLength, QString()));
        for (int i = 0; i < lines.size(); ++i) {
            cmd->Parameters().Item(0).setValue(i + 1);
            cmd->Parameters().Item(2).setValue(lines.at(i));
            cmd->Execute();
        }
    } catch (const OmbError &e) {
        return failure(*connection, e.description());
    }
    return runHostCommand(
        connection, separator, QStringLiteral("runsqlstm srcfile(qtemp/a) srcmbr(b) commit(*none) naming(*SYS)"));
}

QString RoutineCommands::ReadQtempSource(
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
