/*
 * Carries out the routine editor's Procedure menu against the session's main connection, reading
 * the selection from the procedure, function or trigger grid of the tab in front. Each command
 * asks ProcedureLists::selectedRow for the grid's row, where 0 means nothing usable is selected,
 * and reads cells by column key or by position. Retrieved text reaches the editor only through
 * putText, which asks the editor before replacing anything and then brings the editor tab forward.
 * Exceptions thrown by the helpers are caught per command and shown with showFailure. Test keeps
 * one SQLStmtRunner in m_procR, and releaseRunner must run before a new one is made and when it
 * ends.
 */
#include "ProcedureCommands.h"

#include "AS400Utils.h"
#include "CodeEditor.h"
#include "CodeWindow.h"
#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "ProcedureLists.h"
#include "RoutineCommands.h"
#include "RoutineLists.h"
#include "SQLStmtRunner.h"
#include "SharedMenus.h"
#include "frmProcPopup.h"
#include "frmProcedureEditor.h"

#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/UserPrompt.h>

#include <QApplication>
#include <QTabWidget>

namespace {

const char *const P1 = "Must be pointing to a procedure using the grid on the procedures tab. Go back and point at a "
                       "procedure to retrieve code.";
const char *const P2 = "Procedure code can only be retrieved if the Procedure was created using the DB2 OS/400 SQL "
                       "Stored Procedure langauge. However, the program can be used to retrieve the procedure "
                       "declaration.";
const char *const F1 = "Must be pointing to a function using the grid on the function tab. Please point to a function "
                       "and try this command again.";
const char *const F2 = "Function code can only be retrieved if the function was created using the DB2 OS/400 SQL "
                       "Stored Procedure langauge. However, the program can be used to retrieve the function "
                       "declaration.";
const char *const T1
    = "Must be pointing to a trigger using the grid on the triggers tab. Please point to a trigger and "
      "try this command again.";

// Puts one question to the session's current UserPrompt and returns the button chosen; the icon
// defaults to none.
UserPrompt::Answer message(const QString &text, const QString &title, UserPrompt::Buttons buttons,
    UserPrompt::Icon icon = UserPrompt::Icon::None)
{
    UserPrompt::Question q;
    q.text = text;
    q.title = title;
    q.buttons = buttons;
    q.icon = icon;
    return UserPrompt::current().ask(q);
}

// Reports a failed command: an OmbError gives its own description and number, and any other
// exception gives its what() text with no number.
void showFailure(const QString &operation, const std::exception &e)
{
    const auto *ombError = dynamic_cast<const OmbError *>(&e);
    ErrDisplay::ErrDisp(operation, ombError ? ombError->description() : QString::fromLocal8Bit(e.what()), QString(),
        ombError ? QVariant(qlonglong(ombError->number())) : QVariant());
}

} // namespace

// Parented to the editor, so it is deleted with it; m_editor itself is not owned.
ProcedureCommands::ProcedureCommands(frmProcedureEditor *editor)
    : QObject(editor)
    , m_editor(editor)
{
}

// Lets go of any test runner still held, clearing its Caller and its connections to this object
// first.
ProcedureCommands::~ProcedureCommands()
{
    releaseRunner();
}

void ProcedureCommands::inputError(const QString &text)
{
    ErrDisplay::ErrDisp(QStringLiteral("Input Error"), text, QString(), QString());
}

// When confirmReplace refuses, both the editor text and the tab in front stay as they are;
// otherwise the text replaces the editor's and the editor tab comes forward.
void ProcedureCommands::putText(const QString &text)
{
    if (!m_editor->confirmReplace())
        return;
    m_editor->setRoutineText(text, false);
    m_editor->SSTab1()->setCurrentIndex(frmProcedureEditor::EditorTab);
}

// Fetches the source of the selected routine into the editor; how depends on the tab in front and
// on the kind of server routineSourceOf reports. The host reads SQL procedures, functions and
// triggers from its catalog, a DB2 server reads procedure and function text, and any other source
// gets at most a message. With no row selected it stops with an input error.
void ProcedureCommands::RetrieveCode()
{
    Session &s = Session::instance();
    const AdoConnectionPtr conn = s.MainConnection();
    const QString sep = s.CatalogSeparator();
    const RoutineSource source = routineSourceOf(s.AS400SpecificMode(), conn.get());
    ProcedureLists *lists = m_editor->lists();
    try {
        switch (m_editor->SSTab1()->currentIndex()) {
        case frmProcedureEditor::ProcedureTab: {
            const omb::FlexGrid *g = lists->procGrid();
            // Row 0 is the heading row, so selectedRow uses it to mean no selection.
            const int row = ProcedureLists::selectedRow(g);
            if (row == 0)
                return inputError(QString::fromLatin1(P1));
            if (source == RoutineSource::Host) {
                if (ProcedureLists::cell(g, row, QStringLiteral("LNG")) != QLatin1String("SQL"))
                    return inputError(QString::fromLatin1(P2));
                AS400Utils utils;
                // Columns 0 and 1 are the library and specific name in the host's procedure
                // layout; the routine name is read by its key.
                putText(utils.RetrieveProcedureDef(g->textMatrix(row, 0), g->textMatrix(row, 1),
                    ProcedureLists::cell(g, row, QStringLiteral("ROUTINE_NAME")), conn, sep));
            } else if (source == RoutineSource::Db2Nt) {
                // On DB2 the text is read by the values in columns 0 and 2.
                putText(RoutineCommands::RetrieveRoutineTextDB2U(conn, g->textMatrix(row, 0), g->textMatrix(row, 2)));
            } else {
                // The schema rowset carries no object id to read the text by.
                message(tr("Procedure code can be retrieved from AS/400 and DB2 servers only."),
                    QStringLiteral("User Error"), UserPrompt::Ok, UserPrompt::Icon::Information);
            }
            return;
        }
        case frmProcedureEditor::FunctionTab: {
            const omb::FlexGrid *g = lists->fgFuncs();
            const int row = ProcedureLists::selectedRow(g);
            if (row == 0)
                return inputError(QString::fromLatin1(F1));
            // Column 5 holds the language in the host's function layout. The test comes before the
            // source is checked, so it applies to DB2 too, and for any other source a row that
            // passes does nothing.
            if (g->textMatrix(row, 5).trimmed() != QLatin1String("SQL"))
                return inputError(QString::fromLatin1(F2));
            if (source == RoutineSource::Host) {
                AS400Utils utils;
                putText(utils.RetrieveFunctionDef(ProcedureLists::cell(g, row, QStringLiteral("ROUTINE_SCHEMA")),
                    ProcedureLists::cell(g, row, QStringLiteral("SPECIFIC_NAME")),
                    ProcedureLists::cell(g, row, QStringLiteral("ROUTINE_NAME")), conn, sep));
            } else if (source == RoutineSource::Db2Nt) {
                const QString text
                    = RoutineCommands::RetrieveRoutineTextDB2U(conn, g->textMatrix(row, 1), g->textMatrix(row, 2));
                // An empty text from DB2 leaves the editor text alone but still shows the editor
                // tab.
                if (!text.isEmpty())
                    putText(text);
                else
                    m_editor->SSTab1()->setCurrentIndex(frmProcedureEditor::EditorTab);
            }
            return;
        }
        case frmProcedureEditor::TriggerTab: {
            // Triggers are read only from the host, and this is checked before any row is.
            if (source != RoutineSource::Host) {
                message(QStringLiteral("This fucntion only available for iSeries databases"),
                    QApplication::applicationName(), UserPrompt::Ok);
                return;
            }
            const omb::FlexGrid *g = lists->fgTrigs();
            const int row = ProcedureLists::selectedRow(g);
            if (row == 0)
                return inputError(QString::fromLatin1(T1));
            const QString name = ProcedureLists::cell(g, row, QStringLiteral("TRIGGER_NAME"));
            const QString schema = ProcedureLists::cell(g, row, QStringLiteral("TRIGGER_SCHEMA"));
            AS400Utils utils;
            const QString text = utils.ParseTrigger(name, schema, conn, sep);
            if (text.isEmpty()) {
                // The catalog no longer knows it; the editor keeps what it holds.
                inputError(tr("Trigger %1 in library %2 was not found.").arg(name, schema));
                return;
            }
            putText(text);
            return;
        }
        default:
            return;
        }
    } catch (const std::exception &e) {
        // Only std::exception is caught; a helper's failure ends the command with a report under
        // this title.
        showFailure(tr("Retrieve Code"), e);
    }
}

// Puts the declaration of the selected routine, not its body, into the editor. SQL routines and
// grids without an LNG key go to RetrieveCode instead, which reads the selection again and reports
// its own failures under its own title; the trigger tab always goes there.
void ProcedureCommands::RetrieveDefinition()
{
    Session &s = Session::instance();
    const AdoConnectionPtr conn = s.MainConnection();
    const QString sep = s.CatalogSeparator();
    ProcedureLists *lists = m_editor->lists();
    try {
        switch (m_editor->SSTab1()->currentIndex()) {
        case frmProcedureEditor::ProcedureTab: {
            const omb::FlexGrid *g = lists->procGrid();
            const int row = ProcedureLists::selectedRow(g);
            if (row == 0)
                return inputError(QString::fromLatin1(P1));
            // cell gives an empty string when the key is missing, so the colIndex test is what
            // sends unkeyed grids to RetrieveCode. Example: a row whose LNG is C goes on to
            // ParseProcHeader, and a row whose LNG is SQL goes back to RetrieveCode.
            if (ProcedureLists::cell(g, row, QStringLiteral("LNG")) == QLatin1String("SQL")
                || g->colIndex(QStringLiteral("LNG")) < 0)
                return RetrieveCode();
            AS400Utils utils;
            putText(utils.ParseProcHeader(ProcedureLists::cell(g, row, QStringLiteral("SPECIFIC_SCHEMA")),
                ProcedureLists::cell(g, row, QStringLiteral("ROUTINE_NAME")),
                ProcedureLists::cell(g, row, QStringLiteral("SPECIFIC_NAME")), conn, sep));
            return;
        }
        case frmProcedureEditor::FunctionTab: {
            const omb::FlexGrid *g = lists->fgFuncs();
            const int row = ProcedureLists::selectedRow(g);
            if (row == 0)
                return inputError(QString::fromLatin1(F1));
            if (ProcedureLists::cell(g, row, QStringLiteral("LNG")) == QLatin1String("SQL")
                || g->colIndex(QStringLiteral("LNG")) < 0)
                return RetrieveCode();
            AS400Utils utils;
            putText(utils.ParseFuncHeader(ProcedureLists::cell(g, row, QStringLiteral("ROUTINE_SCHEMA")),
                ProcedureLists::cell(g, row, QStringLiteral("ROUTINE_NAME")),
                ProcedureLists::cell(g, row, QStringLiteral("SPECIFIC_NAME")), conn, sep));
            return;
        }
        case frmProcedureEditor::TriggerTab: {
            const omb::FlexGrid *g = lists->fgTrigs();
            if (ProcedureLists::selectedRow(g) == 0)
                return inputError(QString::fromLatin1(T1));
            return RetrieveCode();
        }
        default:
            return;
        }
    } catch (const std::exception &e) {
        showFailure(tr("Retrieve Definition"), e);
    }
}

// Compiles the editor text on the server and, on the host, offers to open the C source the compile
// left in the job's QTEMP. A failure because the routine already exists gets an input error; any
// other failure is logged, and on the host a warning follows when the routine is not on the server
// afterwards.
void ProcedureCommands::CompileProcedure()
{
    Session &s = Session::instance();
    const QString text = m_editor->procText()->text();
    // hostHere is read once, so the compile, the check after a failure and the harvest offer all
    // agree on it.
    const bool host = SharedMenus::hostHere();
    const RoutineCommands::Outcome out = RoutineCommands::compile(s.MainConnection(), s.CatalogSeparator(), text, host);
    if (!out.ok) {
        // Only this failure is shown as the user's input error and is not written to the log.
        if (RoutineCommands::alreadyExists(out)) {
            inputError(RoutineCommands::alreadyExistsMessage(text));
            return;
        }
        m_editor->LogAction(QStringLiteral("Input Error"), out.details);
        // A routine dropped to be compiled again and not made by this text is
        // gone from the server: a line in the log is not enough to say so.
        if (host && !RoutineCommands::routineOnHost(s.MainConnection(), s.CatalogSeparator(), text))
            message(RoutineCommands::notCompiledMessage(text, out), QStringLiteral("Not Compiled"), UserPrompt::Ok,
                UserPrompt::Icon::Warning);
        return;
    }
    m_editor->LogAction(QStringLiteral("Compiled"), tr("The statement ran on the server"));
    // The C code is harvested from the host job's QTEMP.
    if (!host)
        return;
    // The harvest is offered only after a compile that succeeded on the host.
    if (message(QStringLiteral("Do you want me to harvest C code?"), QStringLiteral("Ploviks Procedure Harvester"),
            UserPrompt::Yes | UserPrompt::No, UserPrompt::Icon::Question)
        != UserPrompt::Yes)
        return;
    int shown = 0;
    // Both files are read in this order, and each one that holds code opens its own window, so a
    // compile can show zero, one or two windows.
    for (const char *file : { "QSQLSRC", "QSQLTEMP" }) {
        const QString code
            = RoutineCommands::ReadQtempSource(s.MainConnection(), s.CatalogSeparator(), QString::fromLatin1(file));
        if (!code.isEmpty()) {
            CodeWindow::OpenCode(code, QStringLiteral("C"),
                QStringLiteral("Harvested Procedure Code from ") + QString::fromLatin1(file));
            ++shown;
        }
    }
    // A Yes that shows nothing would leave the user guessing.
    if (shown == 0)
        message(tr("The compile left no C code to harvest: QTEMP/QSQLSRC and QTEMP/QSQLTEMP are absent or empty."),
            QStringLiteral("Ploviks Procedure Harvester"), UserPrompt::Ok, UserPrompt::Icon::Information);
}

// Sends the editor text to the server line by line for RUNSQLSTM; only the outcome is logged, with
// no prompt to the user.
void ProcedureCommands::CompileViaRunSqlStm()
{
    Session &s = Session::instance();
    QString text = m_editor->procText()->text();
    // CR LF is turned into LF before a lone CR is; done the other way, each CR LF would become two
    // breaks and add an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Example: text A LF B LF splits into A, B and an empty string, and the empty one is dropped
    // below. An empty text stays as one empty line, since its list has only one element.
    QStringList lines = text.split(QLatin1Char('\n'));
    // The editor's last line break starts no line of its own.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    const RoutineCommands::Outcome out
        = RoutineCommands::compileViaRunSqlStm(s.MainConnection(), s.CatalogSeparator(), lines);
    if (!out.ok) {
        m_editor->LogAction(QStringLiteral("Input Error"), out.details);
        return;
    }
    m_editor->LogAction(QStringLiteral("Compiled"), tr("RUNSQLSTM ran the text on the server"));
}

// Drops the selected procedure, function or trigger after the user confirms, then removes its row
// from the grid. Nothing happens when no row is selected, and an input error shows when the grid's
// keys do not name the routine.
void ProcedureCommands::Drop()
{
    ProcedureLists *lists = m_editor->lists();
    // Procedure and its grid are the defaults, used for the procedure tab and for any other tab.
    RoutineCommands::RoutineKind kind = RoutineCommands::RoutineKind::Procedure;
    const omb::FlexGrid *g = lists->procGrid();
    QString schema;
    QString name;
    QString what = QStringLiteral("procedure");
    // The routine dropped is the one selected on the tab in front.
    switch (m_editor->SSTab1()->currentIndex()) {
    case frmProcedureEditor::FunctionTab:
        kind = RoutineCommands::RoutineKind::Function;
        g = lists->fgFuncs();
        what = QStringLiteral("function");
        break;
    case frmProcedureEditor::TriggerTab:
        kind = RoutineCommands::RoutineKind::Trigger;
        g = lists->fgTrigs();
        what = QStringLiteral("trigger");
        break;
    default:
        break;
    }
    const int row = ProcedureLists::selectedRow(g);
    if (row == 0)
        return;
    switch (kind) {
    case RoutineCommands::RoutineKind::Procedure:
        // By position, columns 0 and 1 are the library and specific name; a grid keyed with
        // SPECIFIC_NAME is read by key instead.
        schema = g->textMatrix(row, 0);
        name = g->textMatrix(row, 1);
        if (g->colIndex(QStringLiteral("SPECIFIC_NAME")) >= 0) {
            schema = ProcedureLists::cell(g, row, QStringLiteral("SPECIFIC_SCHEMA"));
            name = ProcedureLists::cell(g, row, QStringLiteral("SPECIFIC_NAME"));
        }
        break;
    case RoutineCommands::RoutineKind::Function:
        schema = ProcedureLists::cell(g, row, QStringLiteral("ROUTINE_SCHEMA"));
        name = ProcedureLists::cell(g, row, QStringLiteral("SPECIFIC_NAME"));
        break;
    case RoutineCommands::RoutineKind::Trigger:
        schema = ProcedureLists::cell(g, row, QStringLiteral("TRIGGER_SCHEMA"));
        name = ProcedureLists::cell(g, row, QStringLiteral("TRIGGER_NAME"));
        break;
    }
    // Unkeyed grids give empty cells, which end here before any question is asked.
    if (schema.isEmpty() || name.isEmpty()) {
        inputError(tr("This list does not say which %1 to drop.").arg(what));
        return;
    }
    if (message(QStringLiteral("Are you sure you want to drop ") + what + QLatin1Char(' ') + name
                + QStringLiteral(" in library ") + schema + QStringLiteral("?\r\nThis operation can not be undone"),
            QStringLiteral("Decision"), UserPrompt::Ok | UserPrompt::Cancel, UserPrompt::Icon::Question)
        != UserPrompt::Ok)
        return;
    Session &s = Session::instance();
    const RoutineCommands::Outcome out
        = RoutineCommands::drop(s.MainConnection(), kind, schema, name, s.CatalogSeparator());
    if (!out.ok) {
        m_editor->LogAction(QStringLiteral("Input Error"), out.details);
        return;
    }
    // The row is removed only after the drop succeeds; a failure leaves the list as it was.
    const_cast<omb::FlexGrid *>(g)->removeItem(row);
    m_editor->LogAction(QStringLiteral("Dropped"), schema + s.CatalogSeparator() + name);
}

// Cuts the runner's signals to this object first, so none of the lambdas in Test runs after the
// pointer is reset, then clears its Caller and lets go of this object's share of it. Does nothing
// when no runner exists.
void ProcedureCommands::releaseRunner()
{
    if (!m_procR)
        return;
    disconnect(m_procR.get(), nullptr, this, nullptr);
    m_procR->Caller = nullptr;
    m_procR.reset();
}

// Runs the selected procedure through a new SQLStmtRunner after frmProcPopup has been shown,
// logging each stage the runner signals to the editor. Any runner left from an earlier test is
// released first, and the runner is released again on error, completion or cancel.
void ProcedureCommands::Test()
{
    // Its menu item and toolbar key are off without the host: the parameters
    // come from the host's catalog.
    if (!SharedMenus::hostHere())
        return;
    omb::FlexGrid *g = m_editor->lists()->procGrid();
    const int row = ProcedureLists::selectedRow(g);
    // Column 7, read below, needs at least 8 columns.
    if (row == 0 || g->cols() < 8)
        return inputError(QString::fromLatin1(P1));
    // setCol moves the grid's current column and text() reads the current row at that column, so
    // afterwards the current column is left at 1.
    g->setCol(0);
    const QString library = g->text();
    g->setCol(1);
    const QString procedure = g->text();
    frmProcPopup::ask(m_editor);
    releaseRunner();
    m_procR = SQLStmtRunner::create();
    m_procR->Caller = m_editor;
    SQLStmtRunner *r = m_procR.get();
    // The lambdas hold r as a raw pointer; releaseRunner disconnects them before the runner is let
    // go, so r is valid whenever one of them runs.
    connect(r, &SQLStmtRunner::StatementExecute, this,
        [this, r] { m_editor->LogAction(QStringLiteral("Execute Complete"), "Time: " + r->TimeExecute()); });
    connect(r, &SQLStmtRunner::ParametersRefresh, this,
        [this, r] { m_editor->LogAction(QStringLiteral("Parms Refresh"), "Time: " + r->TimeRefresh()); });
    connect(r, &SQLStmtRunner::OpenComplete, this,
        [this, r] { m_editor->LogAction(QStringLiteral("RS Opened"), "Time: " + r->TimeExecute()); });
    connect(r, &SQLStmtRunner::FirstFetchComplete, this, [this, r] {
        m_editor->LogAction(QStringLiteral("Compelte"),
            "Done " + r->TimeTotal() + " Records: " + QString::number(r->TotalRecords()) + " RPS: " + r->RPS());
    });
    connect(r, &SQLStmtRunner::StatementError, this,
        [this](const QString &, const QString &description, const QString &sqlState, const QVariant &native) {
            m_editor->LogAction(QStringLiteral("Error"),
                description + QLatin1Char(' ') + sqlState + QLatin1Char('/') + native.toString());
            QApplication::beep();
            releaseRunner();
        });
    // The driver's warnings of the call (result sets it did not return among them) go to the log as its errors do.
    connect(r, &SQLStmtRunner::StatementWarning, this,
        [this](const QString &, const QString &description, const QString &sqlState, const QVariant &native) {
            m_editor->LogAction(QStringLiteral("Warning"),
                description + QLatin1Char(' ') + sqlState + QLatin1Char('/') + native.toString());
        });
    connect(r, &SQLStmtRunner::RunComplete, this, [this] { releaseRunner(); });
    connect(r, &SQLStmtRunner::RunCanceled, this, [this] { releaseRunner(); });
    const QString routine = g->textMatrix(row, 7);
    // The runner may outlive this call in its windows; keep it alive while it runs.
    const std::shared_ptr<SQLStmtRunner> keep = m_procR;
    // keep is a second owner, so a release from one of the slots above while this call is running
    // cannot destroy the runner under RunProcedure.
    keep->RunProcedure(procedure, library, Session::instance().MainConnection(), true, routine);
}

// Generates code that calls the selected procedure, in Java or VB, and opens it in a code window.
// Columns are read by key, so an unkeyed grid gives empty names.
void ProcedureCommands::makeCall(bool java)
{
    const omb::FlexGrid *g = m_editor->lists()->procGrid();
    const int row = ProcedureLists::selectedRow(g);
    if (row == 0) {
        message(QStringLiteral("Not pointing at a procedure!"), QStringLiteral("User Error"), UserPrompt::Ok,
            UserPrompt::Icon::Information);
        return;
    }
    const QString library = ProcedureLists::cell(g, row, QStringLiteral("SPECIFIC_SCHEMA"));
    const QString procedure = ProcedureLists::cell(g, row, QStringLiteral("SPECIFIC_NAME"));
    const QString routine = ProcedureLists::cell(g, row, QStringLiteral("ROUTINE_NAME"));
    try {
        AS400Utils utils;
        // The Java generator is given an empty string as its third argument.
        const QString code = java ? utils.GenJavaProcedureCode(library, procedure, QString(), routine)
                                  : utils.GenVBProcedureCode(library, procedure, routine);
        CodeWindow::OpenCode(code, java ? QStringLiteral("Java") : QStringLiteral("VB"));
    } catch (const std::exception &e) {
        showFailure(java ? tr("Make Java Call") : tr("Make VB Call"), e);
    }
}

void ProcedureCommands::MakeJavaCall()
{
    makeCall(true);
}

void ProcedureCommands::MakeVBCall()
{
    makeCall(false);
}
