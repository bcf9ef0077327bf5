/*
 * Works out how the session's main connection reads SQL. dialect() turns the driver's DBMS name
 * and the AS/400 mode into a dialect. escapes() gives PostgreSQL's backslash reading now and after
 * a reset. Both feed ScriptStatements, both for the whole-text check and for rereading a batch
 * part way through. With no main connection, or one whose State() is zero, the name stays empty
 * and the escapes keep their defaults.
 */
#include "ServerReading.h"
#include "SQLPrs1.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/Session.h>

SqlDialect ServerReading::dialect()
{
    const Session &session = Session::instance();
    QString dbms;
    try {
        // The driver is asked only when a main connection exists and its State() is nonzero;
        // otherwise dbms stays empty.
        if (const AdoConnectionPtr main = session.MainConnection(); main && main->State() != 0)
            dbms = main->Properties().value(QStringLiteral("DBMS Name")).toString();
    } catch (const std::exception &) {
        // No server to ask: the script is read by the rules every server shares.
    }
    return sqlDialectFor(dbms, session.AS400SpecificMode());
}

StringEscapes ServerReading::escapes()
{
    StringEscapes escapes;
    if (const AdoConnectionPtr main = Session::instance().MainConnection(); main && main->State() != 0) {
        escapes.now = main->backslashEscapes().value_or(false);
        // When the driver cannot say what a reset restores, the current reading stands in for it,
        // so a RESET changes nothing.
        escapes.atReset = main->backslashEscapesAtOpen().value_or(escapes.now);
    }
    return escapes;
}

bool ServerReading::isWholeTextStatement(const QString &editorText)
{
    SQLPrs1 scan;
    return ScriptStatements(scan, editorText, dialect(), escapes()).whole();
}

ScriptStatements::Batch ServerReading::readAsTheServerReadsNow(
    const ScriptStatements &script, const ScriptStatements::Batch &batch, qsizetype k)
{
    const AdoConnectionPtr main = Session::instance().MainConnection();
    const std::optional<bool> now = main && main->State() != 0 ? main->backslashEscapes() : std::nullopt;
    // With no reading from the driver, or statement k already read the way the server reads now,
    // the batch is returned untouched.
    if (!now || *now == batch.statements.at(k)->BackslashEscapes)
        return batch;
    ScriptStatements::Batch rest = script.readFrom(batch.statements.at(k), *now);
    if (rest.ok())
        rest.statements = batch.statements.mid(0, k) + rest.statements;
    return rest;
}
