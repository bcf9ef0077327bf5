#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class AdoConnection;

// The routine editor's work on the server: compiling the editor text, reading
// the C source the host leaves in QTEMP, dropping a routine, the host debug mode
// and the routine text of a DB2 for LUW server. Nothing here asks the user.
class RoutineCommands
{
public:
    enum class RoutineKind { Procedure, Function, Trigger };

    struct Outcome
    {
        bool ok = false;
        // The first error of the connection: description, blank, SQL state, "/", native error.
        QString details;
        long nativeError = 0;
        QString sqlState {};
    };

    // Whether a failed compile failed because the routine is there already:
    // SQL0454 for a procedure or function, SQL0601 for a trigger.
    static bool alreadyExists(const Outcome &outcome);
    // The message for a compile of `text` that found its routine already there,
    // naming the routine the text creates, as a procedure, function or trigger.
    static QString alreadyExistsMessage(const QString &text);
    // The routine a text creates: its kind ("PROCEDURE", "FUNCTION",
    // "TRIGGER"), library (empty when the text names none) and name, each as
    // the host's catalog gives it (an ordinary name in upper case, a delimited
    // one as written); an empty kind when the text creates none.
    struct CreatedRoutine
    {
        QString kind;
        QString library;
        QString name;
    };
    static CreatedRoutine createdRoutine(const QString &text);
    // After a compile of `text` that failed on the host: whether the host's
    // catalog still holds the routine the text creates. False also when it
    // cannot tell (no routine named, the catalog not read).
    static bool routineOnHost(
        const std::shared_ptr<AdoConnection> &connection, const QString &separator, const QString &text);
    // The message for a compile that failed and left no routine of the text's
    // name on the server: a routine dropped to be compiled again is lost until
    // the text compiles, and the user must know it.
    static QString notCompiledMessage(const QString &text, const Outcome &outcome);
    // Runs the text as one statement; only errors of the statement itself
    // count. On the host (onHost) QTEMP/QSQLSRC and QTEMP/QSQLTEMP are deleted
    // first, so that what the harvest reads is this compile's C code; other
    // servers have no QTEMP to send commands to.
    static Outcome compile(const std::shared_ptr<AdoConnection> &connection, const QString &separator,
        const QString &text, bool onHost = true);
    // The second compile path: the lines become the records of member B of a new
    // source file QTEMP/A (RCDLEN(200)) in debug mode, which RUNSQLSTM then runs
    // with system naming. A line longer than a record stops it before anything is
    // written.
    static Outcome compileViaRunSqlStm(
        const std::shared_ptr<AdoConnection> &connection, const QString &separator, const QStringList &lines);
    // The text of a record of QTEMP/A: its length less the sequence number and date.
    static constexpr int RunSqlStmLineLength = 188;
    // The records of a QTEMP source file, each followed by CR LF; "" when it is
    // absent or unreadable.
    static QString ReadQtempSource(
        const std::shared_ptr<AdoConnection> &connection, const QString &separator, const QString &file);
    static QString dropStatement(
        RoutineKind kind, const QString &schema, const QString &name, const QString &separator);
    static Outcome drop(const std::shared_ptr<AdoConnection> &connection, RoutineKind kind, const QString &schema,
        const QString &name, const QString &separator);
    // STRDBG UPDPROD(*YES) or ENDDBG through the host command processor.
    static Outcome setHostDebug(const std::shared_ptr<AdoConnection> &connection, const QString &separator, bool on);
    // Runs one CL command through QCMDEXC; failures come back in the outcome.
    static Outcome runHostCommand(
        const std::shared_ptr<AdoConnection> &connection, const QString &separator, const QString &command);
    // The text of a routine from SYSCAT.ROUTINES. Raises OmbError 123321123
    // (source "AS400Utils") when the catalog has no such routine.
    static QString RetrieveRoutineTextDB2U(
        const std::shared_ptr<AdoConnection> &connection, const QString &schema, const QString &specificName);

private:
    static Outcome failure(AdoConnection &connection, const QString &fallback);
};
