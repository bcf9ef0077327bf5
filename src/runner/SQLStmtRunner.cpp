/*
 * Runs one SQL statement on a connection and reports each stage through signals. RunStatement
 * classifies the statement by its first four characters after leading comments, sends "400"
 * statements down the host command path, and otherwise builds CMD1 and, by the session's
 * remembered parameter-refresh support, asks the provider for parameters. When there are some, it
 * opens the parameter dialog and the run waits for fbParms_ParamertsBound or
 * fbParms_ParametersCanceled; otherwise it goes straight to ExecuteAndShow. ExecuteAndShow opens
 * the recordset, wraps it in a ResultCursor, hands it to a result window and ends with RunComplete
 * or StatementError. The window accessors hand out a window only while its QObject reference is
 * still set.
 */
#include "SQLStmtRunner.h"

#include <ombRuntime/SqlText.h>

#include "IBrowse3dSetup.h"
#include "IDataWindow.h"
#include "IParameterDialog.h"
#include "IProcedureStatus.h"
#include <ombRuntime/ClText.h>
#include <ombRuntime/Commands.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/ResultCursor.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/VbFormat.h>
#include <ombRuntime/Windows.h>

#include <chrono>

#include <QCoreApplication>
#include <QHash>
#include <QSet>

namespace {

// Seconds between two clock readings in the VB-style format; end 12.5 and start 10.25 give
// "2.250".
QString spanText(double end, double start, const char *format)
{
    return omb::vbFormat(QVariant(end - start), QString::fromLatin1(format));
}

// The negated tests also catch NaN, so a zero, negative or NaN span or count gives "N/A"; 500 rows
// over 2 seconds give "250.000".
QString rateText(double count, double span, const char *format)
{
    if (!(span > 0.0) || !(count > 0.0))
        return QStringLiteral("N/A");
    return omb::vbFormat(QVariant(count / double(span)), QString::fromLatin1(format));
}

} // namespace

// Falls back to "." when the session reports no separator; the separator goes into the call that
// MakeQcmdexcCall builds for a host command.
QString SQLStmtRunner::catalogSeparator()
{
    const QString separator = Session::instance().CatalogSeparator();
    return separator.isEmpty() ? QStringLiteral(".") : separator;
}

// Lets queued UI events run between the steps of a run, so handlers may run inside any step that
// calls it.
void SQLStmtRunner::pumpEvents()
{
    QCoreApplication::processEvents();
}

// An OmbError gives its own description; any other exception gives what() read as UTF-8.
QString SQLStmtRunner::describe(const std::exception &e)
{
    if (auto *o = dynamic_cast<const OmbError *>(&e))
        return o->description();
    return QString::fromUtf8(e.what());
}

// A runner starts with an empty command and recordset; RunStatement replaces CMD1 before using it.
SQLStmtRunner::SQLStmtRunner()
{
    CMD1 = AdoCommand::create();
    rs = AdoRecordset::create();
}

SQLStmtRunner::~SQLStmtRunner()
{
    // The status window outlives the run: its key to read on has nothing left to read.
    if (m_statusWindowObject && m_statusWindow)
        m_statusWindow->offerReadOn({});
}

// Empty when the runner is not owned by a shared_ptr; callers keep the result in a local so the
// runner outlives the signals and window calls of that method.
std::shared_ptr<SQLStmtRunner> SQLStmtRunner::keepAlive()
{
    return weak_from_this().lock();
}

// Seconds on a monotonic clock; only differences between readings are used, so the epoch does not
// matter.
double SQLStmtRunner::clockReading()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// --- classification

QString SQLStmtRunner::stripLeading(const QString &sql)
{
    int i = 0;
    const int n = int(sql.size());
    for (;;) {
        while (i < n && sql.at(i).isSpace())
            ++i;
        if (sql.mid(i, 2) == QLatin1String("--")) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (sql.mid(i, 2) == QLatin1String("/*")) {
            const int end = int(sql.indexOf(QLatin1String("*/"), i + 2));
            i = end < 0 ? n : end + 2;
            continue;
        }
        break;
    }
    return sql.mid(i);
}

// "select *" gives "SELE", "{call p}" gives "{CAL", and "400 X" gives "400" because the trailing
// space of "400 " is trimmed.
QString SQLStmtRunner::statementKey(const QString &sql)
{
    return stripLeading(sql).left(4).trimmed().toUpper();
}

// Keys not listed, such as "CREA" or "VALU", give KindOther, which ExecuteAndShow turns into
// KindQuery when the statement returns rows.
qint32 SQLStmtRunner::kindForKey(const QString &key)
{
    if (key == QLatin1String("400"))
        return KindUnset;
    if (key == QLatin1String("CALL") || key == QLatin1String("{CAL"))
        return KindCall;
    if (key == QLatin1String("SELE") || key == QLatin1String("WITH") || key == QLatin1String("SHOW"))
        return KindQuery;
    if (key == QLatin1String("INSE"))
        return KindInsert;
    if (key == QLatin1String("UPDA"))
        return KindUpdate;
    if (key == QLatin1String("DELE"))
        return KindDelete;
    return KindOther;
}

QString SQLStmtRunner::db2Name(const QString &name)
{
    return omb::db2Name(name);
}

// --- windows of the run

IProcedureStatus *SQLStmtRunner::ProcStatus() const
{
    // Each accessor here returns its window only while the matching QObject reference is set, so a
    // window the runner has lost gives null.
    return m_procStatusObject ? m_procStatus : nullptr;
}

IDataWindow *SQLStmtRunner::mDw() const
{
    return m_dwObject ? m_dw : nullptr;
}

IParameterDialog *SQLStmtRunner::fbParms() const
{
    return m_fbParmsObject ? m_fbParms : nullptr;
}

IBrowse3dSetup *SQLStmtRunner::bsup() const
{
    return m_bsupObject ? m_bsup : nullptr;
}

// Forgets the result window without touching it; a closing window calls this before it drops its
// runner.
void SQLStmtRunner::releaseDataWindow()
{
    m_dw = nullptr;
    m_dwObject = nullptr;
}

void SQLStmtRunner::releaseDataWindow(QObject *window)
{
    // Only the current result window cuts the link; every window of this run has its m_shown
    // entries marked closed. The queued call holds a strong reference, so the runner lives until
    // it runs.
    if (window && window == m_dwObject)
        releaseDataWindow();
    for (ShownResult &r : m_shown)
        if (window && r.window == window)
            r.closed = true;
    // The results after the one this window showed are reached past its
    // unread rows, once the window has gone (its close may be under way).
    if (window && window == m_lastWindow && resultSetsWaiting())
        if (const std::shared_ptr<SQLStmtRunner> self = keepAlive())
            QMetaObject::invokeMethod(
                this, [self] { self->showFollowingResults(); }, Qt::QueuedConnection);
}

// Cuts the link from the runner's side, then clears the window's back-reference, hides and unloads
// it; each step is guarded so a throwing window does not stop the rest, and alive skips Hide and
// Unload once the window object is destroyed.
void SQLStmtRunner::Kill()
{
    // Clearing the window's back-reference may drop the last other reference to this runner.
    auto self = keepAlive();
    IDataWindow *window = mDw();
    releaseDataWindow();
    if (!window)
        return;
    QPointer<QObject> alive = window->qobject();
    try {
        window->setMyStmtRunner(nullptr);
    } catch (...) {
    }
    try {
        if (alive)
            window->Hide();
    } catch (...) {
    }
    try {
        if (alive)
            window->Unload();
    } catch (...) {
    }
}

// --- timings

QString SQLStmtRunner::TimeRefresh() const
{
    // Preparation covers only the parameter refresh in RunStatement.
    return spanText(mvarPrepEnd, mvarPrepStart, "##,##0.000");
}

QString SQLStmtRunner::TimeExecute() const
{
    return spanText(mvarExecEnd, mvarExecStart, "##,##0.000");
}

QString SQLStmtRunner::TimeRender() const
{
    return spanText(mvarRenderEnd, mvarRenderStart, "##,##0.000");
}

QString SQLStmtRunner::TimeFetch() const
{
    return spanText(mvarFetchEnd, mvarFetchStart, "##,##0.000");
}

QString SQLStmtRunner::TimeLastRender() const
{
    // The cursor's last batch time is in nanoseconds: 1,500,000,000 shows as "1.500".
    const qint64 ns = m_cursor ? m_cursor->timings().lastBatch : 0;
    return spanText(double(ns) / 1e9, 0.0, "##,##0.000");
}

QString SQLStmtRunner::TimeTotal() const
{
    // Render time is left out: execute 1.2, prep 0.3 and fetch 0.5 seconds give "2.000".
    const double total
        = (mvarExecEnd - mvarExecStart) + (mvarPrepEnd - mvarPrepStart) + (mvarFetchEnd - mvarFetchStart);
    return omb::vbFormat(QVariant(total), QStringLiteral("##,##0.000"));
}

QString SQLStmtRunner::RPS() const
{
    // Rows read so far over the first-fetch span; a statement that changed data has a zero fetch
    // span and shows "N/A".
    return rateText(double(m_cursor ? m_cursor->rowsRead() : 0), mvarFetchEnd - mvarFetchStart, "###,##0.000");
}

QString SQLStmtRunner::EffectPerSecond() const
{
    // RecordsEffected is set only when a statement of another kind returned no rows.
    return rateText(RecordsEffected, mvarExecEnd - mvarExecStart, "###,##0.000");
}

QString SQLStmtRunner::RenderPerSecond() const
{
    return rateText(double(m_cursor ? m_cursor->rowsRead() : 0), mvarRenderEnd - mvarRenderStart, "##,##0.000");
}

QString SQLStmtRunner::LastRenderPerSecond() const
{
    // 250 rows in 500,000,000 ns give 500; printed with up to seven significant digits, and 0 with
    // no cursor or an empty batch.
    float rate = 0;
    if (m_cursor) {
        const ResultCursor::Timings t = m_cursor->timings();
        if (t.lastBatch > 0 && t.lastBatchRows > 0)
            rate = float(double(t.lastBatchRows) * 1e9 / double(t.lastBatch));
    }
    return QString::number(double(rate), 'g', 7);
}

QString SQLStmtRunner::CurrentRecordCount() const
{
    return QString::number(m_cursor ? m_cursor->rowsRead() : 0);
}

bool SQLStmtRunner::MoreRows() const
{
    return m_cursor && m_cursor->moreRows();
}

qint32 SQLStmtRunner::TotalRecords() const
{
    return m_cursor ? qint32(m_cursor->rowsRead()) : 0;
}

QString SQLStmtRunner::RowSize() const
{
    // mvarRowSize is summed from each field's DefinedSize when ExecuteAndShow makes a result
    // window.
    return omb::vbFormat(QVariant(mvarRowSize), QStringLiteral("###,###,##0")) + QStringLiteral(" bytes");
}

void SQLStmtRunner::FetchMore()
{
    // Only signals completion; the result window reads rows through the cursor.
    emit FetchMoreComplete();
}

// --- shared steps

long SQLStmtRunner::recordsetCacheSize()
{
    // An option of zero or below falls back to 250 rows.
    const qint16 size = Session::instance().options().RecordsetCacheSize;
    return size > 0 ? long(size) : 250L;
}

// Runs the refresh command only while the job log viewer is open and the command is available.
void SQLStmtRunner::refreshJobLog()
{
    const Session &session = Session::instance();
    if (!session.recall().JobLogViewerOpen || !Commands::available(CommandId::RefreshJobLog))
        return;
    try {
        Commands::run(CommandId::RefreshJobLog);
    } catch (...) {
        // the refresh only mirrors host messages; the run goes on without them
    }
}

// Takes only the first provider error; with no connection or no errors the description stays
// empty, which callers test before falling back to their own text.
SQLStmtRunner::ErrorInfo SQLStmtRunner::firstConnectionError() const
{
    ErrorInfo info;
    if (MyCon && MyCon->Errors().Count() > 0) {
        const AdoError &e = MyCon->Errors().Item(0);
        info.description = e.Description();
        info.sqlState = e.SQLState();
        info.nativeError = QVariant(qlonglong(e.NativeError()));
    }
    return info;
}

// Each collected error becomes a StatementWarning; during Execution it also joins
// m_executionWarnings as "SQLSTATE: text", or the text alone without a state, for the status
// window.
void SQLStmtRunner::reportWarnings(const QString &operation)
{
    if (!MyCon || MyCon->Errors().Count() == 0)
        return;
    // Copied first: a handler may run statements on the connection.
    const QList<AdoError> warnings(MyCon->Errors().begin(), MyCon->Errors().end());
    MyCon->Errors().Clear();
    auto self = keepAlive();
    for (const AdoError &w : warnings) {
        if (operation == QLatin1String("Execution"))
            m_executionWarnings << (w.SQLState().isEmpty() ? w.Description()
                                                           : w.SQLState() + QStringLiteral(": ") + w.Description());
        emit StatementWarning(operation, w.Description(), w.SQLState(), QVariant(qlonglong(w.NativeError())));
    }
}

// The dialog is stored before the null test, so fbParms() is null when none was made; the handlers
// hold a QPointer, so a dialog event after the runner is destroyed does nothing.
IParameterDialog *SQLStmtRunner::makeParameterDialog()
{
    IParameterDialog *dlg = Windows::create<IParameterDialog>();
    m_fbParms = dlg;
    m_fbParmsObject = dlg ? dlg->qobject() : nullptr;
    if (!dlg)
        throw OmbError(0, QStringLiteral("SQLStmtRunner"), QStringLiteral("The parameter dialog is not available."));
    const QPointer<SQLStmtRunner> runner(this);
    dlg->setHandlers(
        [runner](const AdoRecordsetPtr &bound) {
            if (runner)
                runner->fbParms_ParamertsBound(bound);
        },
        [runner] {
            if (runner)
                runner->fbParms_ParametersCanceled();
        });
    return dlg;
}

// With setCaller the dialog holds a shared reference to this runner while it is open.
void SQLStmtRunner::openParameterDialog(const AdoCommandPtr &cmd, bool setCaller)
{
    IParameterDialog *dlg = makeParameterDialog();
    if (setCaller)
        dlg->setCaller(keepAlive());
    dlg->ParmsSetup(cmd);
    dlg->Show();
}

// --- RunStatement

void SQLStmtRunner::RunStatement(const QString &SQLStatement, const AdoConnectionPtr &Conn, bool showdw)
{
    auto self = keepAlive();
    mvarStatementText = SQLStatement;
    MyCon = Conn;
    mvarShowDW = showdw;

    const QString key = statementKey(SQLStatement);
    // The host command is what follows the first three characters after leading comments, trimmed.
    if (key == QLatin1String("400")) {
        runHostCommand(stripLeading(SQLStatement).mid(3).trimmed());
        return;
    }
    StmtType = kindForKey(key);

    // Setting up the command and learning its parameters.
    bool discovery = false;
    try {
        CMD1 = AdoCommand::create();
        pumpEvents();
        CMD1->setActiveConnection(MyCon);
        CMD1->setCommandText(mvarStatementText);
        pumpEvents();

        mvarPrepStart = clockReading();
        CMD1->setCommandTimeout(Session::instance().options().QueryTimeLimitSecs);
        // A reference into the session's recall: 1 means the provider refreshed parameters before,
        // 2 means it reported them unavailable, and 0, not yet tried, is settled by the first
        // attempt for later runs.
        qint32 &refreshSupport = Session::instance().recall().ParmRefreshSupport;
        // Only this statement's diagnostics are reported with it.
        if (MyCon)
            MyCon->Errors().Clear();
        switch (refreshSupport) {
        case 1:
            CMD1->Parameters().Refresh();
            break;
        case 0:
            if (MyCon)
                MyCon->Errors().Clear();
            try {
                CMD1->Parameters().Refresh();
                refreshSupport = 1;
            } catch (const OmbError &e) {
                // DB_E_PARAMUNAVAILABLE records support 2 and the run goes on without parameters;
                // any other error fails preparation.
                if (e.number() != AdoErrorCode::DB_E_PARAMUNAVAILABLE) {
                    discovery = true;
                    throw;
                }
                refreshSupport = 2;
                // The expected failure leaves errors on the connection that would otherwise be
                // reported as warnings.
                MyCon->Errors().Clear();
            }
            break;
        default:
            break;
        }
        mvarPrepEnd = clockReading();
    } catch (const std::exception &e) {
        // An empty description makes preparationFailed report the connection's first error.
        preparationFailed(discovery ? QString() : describe(e), discovery);
        return;
    }

    pumpEvents();
    emit ParametersRefresh();
    reportWarnings(QStringLiteral("Statement Prep"));
    pumpEvents();

    // Parameters are asked for only when the provider describes them; with support 2 the statement
    // executes without any.
    if (Session::instance().recall().ParmRefreshSupport == 1 && CMD1->Parameters().Count() > 0) {
        mvarParmsBound = true;
        try {
            openParameterDialog(CMD1, true);
        } catch (const std::exception &e) {
            preparationFailed(describe(e), false);
            return;
        }
        // The run pauses here; the dialog's bound or cancel handler continues it.
        emit StatementHasParms(CMD1->Parameters().Count());
        return;
    }
    ExecuteAndShow();
}

void SQLStmtRunner::runHostCommand(const QString &command)
{
    if (!MyCon) {
        emit StatementError(QStringLiteral("Statement Prep"), QStringLiteral("No connection."), QString(), QString());
        return;
    }
    // Only this command's diagnostics decide; a server notice is no failure.
    MyCon->Errors().Clear();
    QString call = command;
    const QString separator = catalogSeparator();
    QString failure;
    bool failed = false;
    try {
        // The command goes to the server as the call MakeQcmdexcCall builds from it and the
        // catalog separator.
        MyCon->Execute(MakeQcmdexcCall(call, separator));
    } catch (const std::exception &e) {
        failed = true;
        failure = describe(e);
    }
    // The command's own messages (and its failure's) belong in the job log viewer now.
    refreshJobLog();
    if (failed) {
        // The connection's first error is preferred; only without one does the exception text
        // serve, with no SQL state or native code.
        ErrorInfo info = firstConnectionError();
        if (info.description.isEmpty())
            info = { failure, QString(), QString() };
        MyCon->Errors().Clear();
        emit StatementError(QStringLiteral("Statement Prep"), info.description, info.sqlState,
            info.nativeError.isValid() ? QVariant(info.nativeError.toString()) : QVariant(QString()));
        return;
    }
    reportWarnings(QStringLiteral("Execution"));
    // Warnings are reported before RunComplete, so they belong to this command.
    emit RunComplete();
}

// An explicit description is reported unless the failure came from parameter discovery or has no
// text; then the connection's first error is reported, possibly with empty fields.
void SQLStmtRunner::preparationFailed(const QString &pendingDescription, bool fromDiscovery)
{
    StmtError = true;
    refreshJobLog();
    if (!fromDiscovery && !pendingDescription.isEmpty()) {
        emit StatementError(QStringLiteral("Statement Prep"), pendingDescription, QString(), QString());
    } else {
        const ErrorInfo info = firstConnectionError();
        emit StatementError(QStringLiteral("Statement Prep"), info.description, info.sqlState,
            info.nativeError.isValid() ? QVariant(info.nativeError.toString()) : QVariant(QString()));
    }
    if (MyCon)
        MyCon->Errors().Clear();
}

// --- the dialog's events

void SQLStmtRunner::fbParms_ParamertsBound(const AdoRecordsetPtr &boundValues)
{
    auto self = keepAlive();
    // The dialog has ended, so the runner forgets it before any step can throw.
    m_fbParms = nullptr;
    m_fbParmsObject = nullptr;
    try {
        // For a call with CmdParms set, the values go into that command, which becomes CMD1 with
        // no timeout.
        if (StmtType == KindCall && CmdParms) {
            CMD1 = CmdParms;
            CMD1->setCommandTimeout(0);
        }
        AdoCommand &target = *CMD1;
        boundValues->MoveFirst();
        const long count = boundValues->RecordCount();
        // Each row's Value field goes to the parameter at the same position: row 0 to parameter 0,
        // row 1 to parameter 1.
        for (long i = 0; i < count; ++i) {
            target.Parameters().Item(int(i)).setValue(boundValues->Fields().Item(QStringLiteral("Value")).Value());
            boundValues->MoveNext();
        }
        pumpEvents();
        // A copy of the bound values stays in the session after this recordset is gone.
        Session::instance().recall().LastBoundParms = boundValues->Clone();
    } catch (const std::exception &e) {
        StmtError = true;
        emit StatementError(QStringLiteral("Execution"), describe(e), QString(), QString());
        return;
    }
    // A pending export comes before a cross-tab setup, and that before a page run; with none
    // pending the statement executes.
    if (mvarPendingExport)
        RunExport();
    else if (mvarPendingBrowse)
        RunBrowseSetup();
    else if (mvarPendingAspPage)
        RunAspWizard();
    else
        ExecuteAndShow();
}

void SQLStmtRunner::fbParms_ParametersCanceled()
{
    auto self = keepAlive();
    m_fbParms = nullptr;
    m_fbParmsObject = nullptr;
    // Kill closes any result window of this run before RunCanceled.
    Kill();
    emit RunCanceled();
}

// --- execution

void SQLStmtRunner::CheckUniqueFieldNames()
{
    // Names are compared without regard to case: fields ID, Name, id throw at id, which
    // mvarDupFieldName then holds for the message.
    QSet<QString> names;
    for (const AdoField &f : rs->Fields()) {
        mvarDupFieldName = f.Name();
        const QString key = f.Name().toLower();
        if (names.contains(key))
            throw OmbError(457, QStringLiteral("SQLStmtRunner"),
                QStringLiteral("This key is already associated with an element of this collection"));
        names.insert(key);
    }
}

void SQLStmtRunner::executeProcedureCall()
{
    // A call runs with no timeout; each provider property is set only if the provider has it, else
    // skipped.
    CMD1->setCommandTimeout(0);
    if (Session::instance().options().ProcReturnsResultSet) {
        try {
            CMD1->Properties()
                .Item(QStringLiteral("Force no parameter rebinding when executing a command"))
                .setValue(false);
        } catch (...) {
        }
        try {
            CMD1->Properties()
                .Item(QStringLiteral("Force no command preparation when executing a parameterized command"))
                .setValue(true);
        } catch (...) {
        }
    }
    // Either way the call is opened: a procedure that returns result sets
    // returns them whatever the option says, and the user sees them.
    rs->Open(CMD1);
    // The status window is made after the call has opened; m_statusWindow keeps it after
    // m_procStatus is cleared at the end of ExecuteAndShow, so the destructor can take away its
    // read-on key.
    IProcedureStatus *status = Windows::create<IProcedureStatus>();
    m_procStatus = status;
    m_procStatusObject = status ? status->qobject() : nullptr;
    m_statusWindow = status;
    m_statusWindowObject = m_procStatusObject;
    if (status) {
        status->Show();
        // mvarExecStart was read by ExecuteAndShow just before the call.
        status->setExecuteSeconds(float(clockReading() - mvarExecStart));
    }
}

void SQLStmtRunner::ExecuteAndShow()
{
    auto self = keepAlive();
    if (!rs)
        rs = AdoRecordset::create();
    // Resets what an earlier run left, so one runner can run again.
    m_cursor.reset();
    m_lastCursor.reset();
    m_lastWindow = nullptr;
    m_declaredResultSets = -2;
    m_resultSets = 0;
    m_shown.clear();
    m_firstWindow = nullptr;
    m_firstWindowObject = nullptr;
    m_statusWindow = nullptr;
    m_statusWindowObject = nullptr;
    m_executionWarnings.clear();
    m_returnedRow.clear();
    bool changes = false;
    try {
        if (MyCon)
            MyCon->Errors().Clear();
        rs->setCacheSize(recordsetCacheSize());
        // Its rows go to a grid or an export, which read them ahead.
        rs->setFetchThread(true);
        // Every result the statement returns is shown, the ones after the first too.
        rs->setKeepNextResults(true);
        mvarExecStart = clockReading();
        if (StmtType == KindCall)
            executeProcedureCall();
        else
            rs->Open(CMD1);
        mvarExecEnd = clockReading();
        // Whether the statement returns rows is the driver's to say (it has
        // columns), whatever its first word: VALUES, an INSERT ... RETURNING.
        const bool rows = rs->State() != adStateClosed;
        // Only kinds other than call and query are reclassified: an INSERT that returns rows
        // becomes KindQuery, an UPDATE that returns none stores its affected count.
        if (StmtType != KindCall && StmtType != KindQuery) {
            if (rows)
                StmtType = KindQuery;
            else
                RecordsEffected = qint32(rs->RecordsAffected());
        }
        // Kinds from KindInsert to KindOther end below with a zero fetch span and no result
        // window.
        changes = StmtType >= KindInsert && StmtType <= KindOther;
    } catch (const std::exception &e) {
        executionFailed(describe(e));
        return;
    }
    emit StatementExecute();
    reportWarnings(QStringLiteral("Execution"));
    if (IProcedureStatus *status = ProcStatus())
        status->showWarnings(m_executionWarnings);

    if (changes) {
        mvarFetchStart = clockReading();
        mvarFetchEnd = mvarFetchStart;
        emit FirstFetchComplete();
        completeRun();
        return;
    }

    noteReturnedRow();

    // A call that returns parameters has put the driver's row of OUT values
    // into them, and the status window shows them: that row is no result to
    // show again, the result sets after it are.
    if (StmtType == KindCall && !Session::instance().options().ProcReturnsResultSet && isParameterRow(*rs)) {
        try {
            // With no next result the OUT-value recordset is closed, so no window opens for it.
            if (AdoRecordsetPtr next = rs->NextRecordset())
                rs = next;
            else
                rs->Close();
        } catch (const std::exception &e) {
            executionFailed(describe(e));
            return;
        }
    }

    mvarFetchStart = clockReading();
    // The cursor looks for a first row at once: that is the first fetch.
    m_cursor = std::make_shared<ResultCursor>(rs);
    mvarFetchEnd = clockReading();
    emit FirstFetchComplete();

    mvarRenderStart = clockReading();
    bool windowShown = false;
    try {
        const bool open = rs->State() != adStateClosed;
        // A result window is made only when the statement returned rows and the caller asked for
        // one.
        if (open && mvarShowDW) {
            try {
                CheckUniqueFieldNames();
            } catch (const OmbError &) {
                StmtError = true;
                emit StatementError(QStringLiteral("Non Unique Fields"),
                    QStringLiteral(
                        "Ombrix requires that each field in a select statement have a unique name.  The field ")
                        + mvarDupFieldName
                        + QStringLiteral(
                            " is used twice in the select statement, therefore the data window can not be "
                            "shown.  Please rename the second instance of the field name to a unique value."),
                    QString(), QString());
                // A duplicate name ends the run with this error alone, without RunComplete.
                return;
            }
            // With no registered result window nothing is shown and the run still completes.
            if (IDataWindow *window = Windows::create<IDataWindow>()) {
                m_dw = window;
                m_dwObject = window->qobject();
                window->setMyStmtRunner(keepAlive());
                // Fields of defined sizes 4 and 10 add 14 bytes.
                for (const AdoField &f : rs->Fields())
                    mvarRowSize += double(f.DefinedSize());
                window->SetupDW(m_cursor, CMD1);
                // SetupDW may close the window; only while the runner still holds it is it shown,
                // counted as result set 1 and followed by the result sets after it.
                if (mDw()) {
                    window->Show();
                    windowShown = true;
                    m_resultSets = 1;
                    m_lastCursor = m_cursor;
                    m_lastWindow = window->qobject();
                    noteResultSet(m_cursor, window);
                    showFollowingResults();
                }
            }
        }
        writeBackParameters();
        // ProcStatus() is null from here on; the status window stays reachable through
        // m_statusWindow.
        m_procStatus = nullptr;
        m_procStatusObject = nullptr;
        // A result that broke off is no complete run, whatever rows it gave.
        if (rs->State() != adStateClosed)
            m_cursor->rethrowFailure();
    } catch (const std::exception &e) {
        // The result window may already stand: the run still has to end with an event,
        // and a window that never got shown is of no use to anyone.
        StmtError = true;
        if (!windowShown)
            Kill();
        emit StatementError(QStringLiteral("Execution"), describe(e), QString(), QString());
        return;
    }
    completeRun();
}

void SQLStmtRunner::completeRun()
{
    // Ends the render span before the job log refresh and RunComplete.
    mvarRenderEnd = clockReading();
    refreshJobLog();
    emit RunComplete();
}

// Prefers the connection's first error, else the exception text with native error 0; then rs and
// CMD1 are closed and cancelled with failures ignored, and replaced by new objects for a later
// run.
void SQLStmtRunner::executionFailed(const QString &pendingDescription)
{
    StmtError = true;
    refreshJobLog();
    ErrorInfo info = firstConnectionError();
    if (info.description.isEmpty())
        info = { pendingDescription, QString(), QVariant(qlonglong(0)) };
    emit StatementError(QStringLiteral("Execution"), info.description, info.sqlState, info.nativeError);
    try {
        rs->Close();
    } catch (...) {
    }
    rs = AdoRecordset::create();
    try {
        CMD1->Cancel();
    } catch (...) {
    }
    CMD1 = AdoCommand::create();
    pumpEvents();
}
