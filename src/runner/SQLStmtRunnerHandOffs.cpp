// The hand-offs: a query or procedure call prepared for the export wizard, the
// cross-tab setup or the page wizard instead of a result window. A query is
// opened for them; a procedure may change data each time it runs, so it is
// called only once the user agrees: the export wizard asks when the user
// exports, the others before the call that tells them its result's columns.
#include "SQLStmtRunner.h"

#include "IBrowse3dSetup.h"
#include "ICrossTabWindow.h"
#include "IExportWizard.h"
#include "IPageWizard.h"
#include "IParameterDialog.h"
#include "IProcedureCallConsent.h"
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Windows.h>

// Hands a query or procedure call to the export wizard; the run ends with HandedOff,
// StatementError or RunCanceled, never RunComplete.
void SQLStmtRunner::ExportStatement(const QString &SQLStatement, const AdoConnectionPtr &Conn)
{
    prepareHandOff(SQLStatement, Conn, HandOff::Export);
}

// The same preparation, for the cross-tab setup dialog.
void SQLStmtRunner::Run3dBrowse(const QString &SQLStatement, const AdoConnectionPtr &Conn)
{
    prepareHandOff(SQLStatement, Conn, HandOff::Browse);
}

// The same preparation, for the page wizard.
void SQLStmtRunner::MakeAspPage(const QString &SQLStatement, const AdoConnectionPtr &Conn)
{
    prepareHandOff(SQLStatement, Conn, HandOff::AspPage);
}

// Shared by the three hand-offs: classifies and prepares the statement, then either hands off at
// once (no parameters) or waits on the parameter dialog.
void SQLStmtRunner::prepareHandOff(const QString &SQLStatement, const AdoConnectionPtr &Conn, HandOff which)
{
    // Keeps the runner alive while a handler of an event raised below drops its reference.
    auto self = keepAlive();
    MyCon = Conn;
    // The pending flag marks which hand-off this run is for; a page run clears the browse flag, so
    // that only one of those two is set.
    switch (which) {
    case HandOff::Export:
        mvarPendingExport = true;
        break;
    case HandOff::Browse:
        mvarPendingBrowse = true;
        break;
    case HandOff::AspPage:
        mvarPendingAspPage = true;
        mvarPendingBrowse = false;
        break;
    }
    // Hand-offs never open a result window of their own.
    mvarShowDW = false;

    // Only CALL, SELECT and WITH can be handed off; e.g. "  update t ..." gives the key "UPDA" and
    // ends the run with a "User Error".
    const QString key = statementKey(SQLStatement);
    if (key == QLatin1String("CALL")) {
        StmtType = KindCall;
    } else if (key == QLatin1String("SELE") || key == QLatin1String("WITH")) {
        StmtType = KindQuery;
    } else {
        const QString message = which == HandOff::Export
            ? QStringLiteral("Statement must be a procedure or SQL select statement to generate an Export")
            : which == HandOff::Browse
            ? QStringLiteral("Statement must be a procedure or Select in order to run the 3D browser")
            : QStringLiteral("Statement must be a procedure or Select in order to Create an ASP/JSP");
        emit StatementError(QStringLiteral("User Error"), message, QString(), QString());
        return;
    }

    try {
        CMD1 = AdoCommand::create();
        pumpEvents();
        mvarStatementText = SQLStatement;
        CMD1->setActiveConnection(MyCon);
        CMD1->setCommandText(mvarStatementText);
        // The cross-tab's command gets a timeout of 700; export and page commands get 0.
        CMD1->setCommandTimeout(which == HandOff::Browse ? 700 : 0);
        pumpEvents();
        mvarPrepStart = clockReading();
        // Asks the provider to describe the statement's parameters; the time this takes is
        // recorded as the preparation time.
        CMD1->Parameters().Refresh();
        mvarPrepEnd = clockReading();
    } catch (const std::exception &e) {
        StmtError = true;
        refreshJobLog();
        const QString pending = describe(e);
        // An exception with its own text is reported as it stands; otherwise the connection's
        // first error supplies the description, SQLSTATE and native code.
        if (!pending.isEmpty()) {
            emit StatementError(which == HandOff::Export ? QStringLiteral("Preparing Statement")
                                                         : QStringLiteral("Statement Preperation"),
                pending, QString(), QString());
        } else {
            const ErrorInfo info = firstConnectionError();
            emit StatementError(
                which == HandOff::Export ? QStringLiteral("Preperation") : QStringLiteral("Statement Preperation"),
                info.description, info.sqlState, info.nativeError);
        }
        // Only the export path clears the connection's errors after reporting, so that they are
        // not reported again later.
        if (which == HandOff::Export && MyCon)
            MyCon->Errors().Clear();
        return;
    }
    pumpEvents();
    emit ParametersRefresh();

    // With no parameters to bind, the hand-off goes straight to its window.
    if (CMD1->Parameters().Count() == 0) {
        switch (which) {
        case HandOff::Export:
            RunExport();
            break;
        case HandOff::Browse:
            RunBrowseSetup();
            break;
        case HandOff::AspPage:
            RunAspWizard();
            break;
        }
        return;
    }
    try {
        // The run goes on only in the parameter dialog's event, either bound or cancelled.
        openParameterDialog(CMD1, true);
    } catch (const std::exception &e) {
        StmtError = true;
        emit StatementError(QStringLiteral("Execution"), describe(e), QString(), QString());
    }
}

// Opens rs from CMD1 for a hand-off; on failure it raises StatementError and returns false, so the
// caller simply returns.
bool SQLStmtRunner::openForHandOff()
{
    try {
        // Clears any earlier errors, so that firstConnectionError reports this open's failure.
        if (MyCon)
            MyCon->Errors().Clear();
        rs->setCacheSize(recordsetCacheSize());
        // Its rows go to a grid or an export, which read them ahead.
        rs->setFetchThread(true);
        mvarExecStart = clockReading();
        rs->Open(CMD1);
        mvarExecEnd = clockReading();
    } catch (const std::exception &e) {
        StmtError = true;
        refreshJobLog();
        const QString pending = describe(e);
        if (!pending.isEmpty()) {
            emit StatementError(QStringLiteral("Execution"), pending, QString(), QString());
        } else {
            const ErrorInfo info = firstConnectionError();
            emit StatementError(QStringLiteral("Execution"), info.description, info.sqlState, info.nativeError);
        }
        return false;
    }
    emit StatementExecute();
    return true;
}

// A query always passes; a call needs the consent service's yes. A missing service counts as a
// refusal, which kills the run and raises RunCanceled.
bool SQLStmtRunner::procedureCallAllowed(HandOff which)
{
    if (StmtType != KindCall)
        return true;
    const QString why = which == HandOff::Browse
        ? QStringLiteral("The cross-tab lists the columns of the procedure's result, which only a call of it tells.")
        : QStringLiteral("The page wizard lists the columns of the procedure's result, which only a call of it tells.");
    IProcedureCallConsent *consent = Windows::service<IProcedureCallConsent>();
    if (consent && consent->allowCall(mvarStatementText, why))
        return true;
    Kill();
    emit RunCanceled();
    return false;
}

// Export of a query opens the query here; export of a call passes only the command to the wizard.
void SQLStmtRunner::RunExport()
{
    auto self = keepAlive();
    // The wizard calls a procedure when the user exports, having asked: opened
    // and closed unused, it has called nothing.
    if (StmtType != KindCall && !openForHandOff())
        return;
    try {
        if (IExportWizard *wizard = Windows::create<IExportWizard>()) {
            if (StmtType == KindCall)
                wizard->SetupCall(CMD1);
            else
                wizard->SetupExport(rs);
            wizard->Show();
        }
    } catch (...) {
        // the wizard reports its own troubles; the run is over either way
    }
    // HandedOff is raised even when no wizard could be created or it threw, as the run is over
    // either way.
    emit HandedOff();
}

// The procedure's consent must come before the open, since opening is the call itself.
void SQLStmtRunner::RunBrowseSetup()
{
    auto self = keepAlive();
    if (!procedureCallAllowed(HandOff::Browse) || !openForHandOff())
        return;
    try {
        // A statement that returned no rows leaves rs closed, which the cross-tab cannot use.
        if (rs->State() == adStateClosed)
            throw OmbError(AdoErrorCode::adErrObjectClosed, QStringLiteral("ADODB.Recordset"),
                QStringLiteral("Operation is not allowed when the object is closed."));
        IBrowse3dSetup *setup = Windows::create<IBrowse3dSetup>();
        if (!setup)
            throw OmbError(0, QStringLiteral("SQLStmtRunner"), QStringLiteral("The cross-tab setup is not available."));
        m_bsup = setup;
        m_bsupObject = setup->qobject();
        const QPointer<SQLStmtRunner> runner(this);
        // The handlers hold a QPointer, so a dialog event arriving after the runner is gone does
        // nothing.
        setup->setHandlers(
            [runner] {
                if (runner)
                    runner->bsup_BrowseConfigured();
            },
            [runner] {
                if (runner)
                    runner->bsup_BrowseCanceled();
            });
        // The setup gets a shared reference, which keeps the runner alive while the dialog is
        // open.
        setup->SetupScreen(rs, keepAlive());
        setup->Show();
    } catch (const std::exception &e) {
        StmtError = true;
        refreshJobLog();
        emit StatementError(QStringLiteral("Execution"), describe(e), QString(), QString());
        return;
    }
    // The setup dialog holds the run from here; the cross-tab reads the rows itself.
    emit HandedOff();
}

// Reads every choice before Unload, while the dialog still exists; a missing dialog means the
// event comes too late and is ignored.
void SQLStmtRunner::bsup_BrowseConfigured()
{
    auto self = keepAlive();
    IBrowse3dSetup *setup = bsup();
    if (!setup)
        return;
    const int type = setup->browseType();
    const QString x = setup->xField(), y = setup->yField(), z = setup->zField();
    const QStringList aggregates = setup->aggregateFields();
    if (ICrossTabWindow *window = Windows::create<ICrossTabWindow>()) {
        window->SetupCrossTab(rs, type, x, y, z, aggregates);
        window->Show();
    }
    // Cuts the runner's link first, so that bsup() is null once the dialog is unloaded.
    m_bsup = nullptr;
    m_bsupObject = nullptr;
    setup->Unload();
    // rs gets a new recordset before Kill, so rs no longer names the recordset the cross-tab
    // window now reads.
    rs = AdoRecordset::create();
    Kill();
}

void SQLStmtRunner::bsup_BrowseCanceled()
{
    auto self = keepAlive();
    try {
        // No window uses these rows, so the recordset is closed; a failure to close is ignored
        // because the run ends regardless.
        rs->Close();
    } catch (...) {
    }
    rs = AdoRecordset::create();
    m_bsup = nullptr;
    m_bsupObject = nullptr;
    Kill();
}

// The page wizard gets both the command and its opened result; the runner is then killed, since
// the wizard holds what it needs.
void SQLStmtRunner::RunAspWizard()
{
    auto self = keepAlive();
    if (!procedureCallAllowed(HandOff::AspPage) || !openForHandOff())
        return;
    try {
        if (IPageWizard *wizard = Windows::create<IPageWizard>()) {
            wizard->SetupPage(CMD1, rs);
            wizard->Show();
        }
    } catch (...) {
    }
    Kill();
    emit HandedOff();
}
