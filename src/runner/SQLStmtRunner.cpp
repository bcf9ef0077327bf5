#include "SQLStmtRunner.h"

#include <ombRuntime/SqlText.h>

#include "IBrowse3dSetup.h"
#include "ICrossTabWindow.h"
#include "IDataWindow.h"
#include "IExportWizard.h"
#include "IPageWizard.h"
#include "IParameterDialog.h"
#include "IProcedureStatus.h"
#include <ombRuntime/ClText.h>
#include <ombRuntime/Commands.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/ResultCursor.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/TextPad.h>
#include <ombRuntime/VbFormat.h>
#include <ombRuntime/Windows.h>

#include <chrono>

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QTime>

namespace {

// The separator between a library and a table in the catalog SQL the runner writes.
QString catalogSeparator()
{
    const QString separator = Session::instance().CatalogSeparator();
    return separator.isEmpty() ? QStringLiteral(".") : separator;
}

void pumpEvents()
{
    QCoreApplication::processEvents();
}

QString spanText(double end, double start, const char *format)
{
    return omb::vbFormat(QVariant(end - start), QString::fromLatin1(format));
}

QString rateText(double count, double span, const char *format)
{
    if (!(span > 0.0) || !(count > 0.0))
        return QStringLiteral("N/A");
    return omb::vbFormat(QVariant(count / double(span)), QString::fromLatin1(format));
}

QString describe(const std::exception &e)
{
    if (auto *o = dynamic_cast<const OmbError *>(&e))
        return o->description();
    return QString::fromUtf8(e.what());
}

} // namespace

SQLStmtRunner::SQLStmtRunner()
{
    CMD1 = AdoCommand::create();
    rs = AdoRecordset::create();
}

SQLStmtRunner::~SQLStmtRunner() = default;

std::shared_ptr<SQLStmtRunner> SQLStmtRunner::keepAlive()
{
    return weak_from_this().lock();
}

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

QString SQLStmtRunner::statementKey(const QString &sql)
{
    return stripLeading(sql).left(4).trimmed().toUpper();
}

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

void SQLStmtRunner::releaseDataWindow()
{
    m_dw = nullptr;
    m_dwObject = nullptr;
}

void SQLStmtRunner::Kill()
{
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
    const qint64 ns = m_cursor ? m_cursor->timings().lastBatch : 0;
    return spanText(double(ns) / 1e9, 0.0, "##,##0.000");
}

QString SQLStmtRunner::TimeTotal() const
{
    const double total
        = (mvarExecEnd - mvarExecStart) + (mvarPrepEnd - mvarPrepStart) + (mvarFetchEnd - mvarFetchStart);
    return omb::vbFormat(QVariant(total), QStringLiteral("##,##0.000"));
}

QString SQLStmtRunner::RPS() const
{
    return rateText(double(m_cursor ? m_cursor->rowsRead() : 0), mvarFetchEnd - mvarFetchStart, "###,##0.000");
}

QString SQLStmtRunner::EffectPerSecond() const
{
    return rateText(RecordsEffected, mvarExecEnd - mvarExecStart, "###,##0.000");
}

QString SQLStmtRunner::RenderPerSecond() const
{
    return rateText(double(m_cursor ? m_cursor->rowsRead() : 0), mvarRenderEnd - mvarRenderStart, "##,##0.000");
}

QString SQLStmtRunner::LastRenderPerSecond() const
{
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
    return omb::vbFormat(QVariant(mvarRowSize), QStringLiteral("###,###,##0")) + QStringLiteral(" bytes");
}

void SQLStmtRunner::FetchMore()
{
    emit FetchMoreComplete();
}

// --- shared steps

long SQLStmtRunner::cacheSize() const
{
    const qint16 size = Session::instance().options().RecordsetCacheSize;
    return size > 0 ? long(size) : 250L;
}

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
        qint32 &refreshSupport = Session::instance().recall().ParmRefreshSupport;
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
                if (e.number() != AdoErrorCode::DB_E_PARAMUNAVAILABLE) {
                    discovery = true;
                    throw;
                }
                refreshSupport = 2;
                MyCon->Errors().Clear();
            }
            break;
        default:
            break;
        }
        mvarPrepEnd = clockReading();
    } catch (const std::exception &e) {
        preparationFailed(discovery ? QString() : describe(e), discovery);
        return;
    }

    pumpEvents();
    emit ParametersRefresh();
    pumpEvents();

    if (Session::instance().recall().ParmRefreshSupport == 1 && CMD1->Parameters().Count() > 0) {
        mvarParmsBound = true;
        try {
            openParameterDialog(CMD1, true);
        } catch (const std::exception &e) {
            preparationFailed(describe(e), false);
            return;
        }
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
        MyCon->Execute(MakeQcmdexcCall(call, separator));
    } catch (const std::exception &e) {
        failed = true;
        failure = describe(e);
    }
    // The command's own messages (and its failure's) belong in the job log viewer now.
    refreshJobLog();
    if (failed) {
        ErrorInfo info = firstConnectionError();
        if (info.description.isEmpty())
            info = { failure, QString(), QString() };
        MyCon->Errors().Clear();
        emit StatementError(QStringLiteral("Statement Prep"), info.description, info.sqlState,
            info.nativeError.isValid() ? QVariant(info.nativeError.toString()) : QVariant(QString()));
        return;
    }
    MyCon->Errors().Clear();
    emit RunComplete();
}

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
    m_fbParms = nullptr;
    m_fbParmsObject = nullptr;
    try {
        if (StmtType == KindCall && CmdParms) {
            CMD1 = CmdParms;
            CMD1->setCommandTimeout(0);
        }
        AdoCommand &target = *CMD1;
        boundValues->MoveFirst();
        const long count = boundValues->RecordCount();
        for (long i = 0; i < count; ++i) {
            target.Parameters().Item(int(i)).setValue(boundValues->Fields().Item(QStringLiteral("Value")).Value());
            boundValues->MoveNext();
        }
        pumpEvents();
        Session::instance().recall().LastBoundParms = boundValues->Clone();
    } catch (const std::exception &e) {
        StmtError = true;
        emit StatementError(QStringLiteral("Execution"), describe(e), QString(), QString());
        return;
    }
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
    Kill();
    emit RunCanceled();
}

// --- execution

void SQLStmtRunner::CheckUniqueFieldNames()
{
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
        rs->Open(CMD1);
    } else {
        long scratch = 0;
        CMD1->Execute(&scratch);
    }
    IProcedureStatus *status = Windows::create<IProcedureStatus>();
    m_procStatus = status;
    m_procStatusObject = status ? status->qobject() : nullptr;
    if (status) {
        status->Show();
        status->setExecuteSeconds(float(clockReading() - mvarExecStart));
    }
}

void SQLStmtRunner::ExecuteAndShow()
{
    auto self = keepAlive();
    if (!rs)
        rs = AdoRecordset::create();
    m_cursor.reset();
    const bool changes = StmtType >= KindInsert && StmtType <= KindOther;
    try {
        if (MyCon)
            MyCon->Errors().Clear();
        rs->setCacheSize(cacheSize());
        // Its rows go to a grid or an export, which read them ahead.
        rs->setFetchThread(true);
        mvarExecStart = clockReading();
        if (changes) {
            long affected = 0;
            CMD1->Execute(&affected);
            RecordsEffected = qint32(affected);
        } else if (StmtType == KindCall) {
            executeProcedureCall();
        } else {
            rs->Open(CMD1);
        }
        mvarExecEnd = clockReading();
    } catch (const std::exception &e) {
        executionFailed(describe(e));
        return;
    }
    emit StatementExecute();

    if (changes) {
        mvarFetchStart = clockReading();
        mvarFetchEnd = mvarFetchStart;
        emit FirstFetchComplete();
        completeRun();
        return;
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
                return;
            }
            if (IDataWindow *window = Windows::create<IDataWindow>()) {
                m_dw = window;
                m_dwObject = window->qobject();
                window->setMyStmtRunner(keepAlive());
                for (const AdoField &f : rs->Fields())
                    mvarRowSize += double(f.DefinedSize());
                window->SetupDW(m_cursor, CMD1);
                if (mDw()) {
                    window->Show();
                    windowShown = true;
                }
            }
        }
        writeBackParameters();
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

void SQLStmtRunner::writeBackParameters()
{
    const AdoRecordsetPtr lastBound = Session::instance().recall().LastBoundParms;
    if (!mvarParmsBound || !lastBound || lastBound->State() == adStateClosed)
        return;
    lastBound->MoveFirst();
    int counter = 0;
    while (!lastBound->Eof() && counter < CMD1->Parameters().Count()) {
        lastBound->Fields().Item(QStringLiteral("ReturnVal")).setValue(CMD1->Parameters().Item(counter).Value());
        lastBound->Update();
        lastBound->MoveNext();
        ++counter;
    }
    if (StmtType == KindCall) {
        if (IProcedureStatus *status = ProcStatus())
            status->showParameters(lastBound);
    }
}

void SQLStmtRunner::completeRun()
{
    mvarRenderEnd = clockReading();
    refreshJobLog();
    emit RunComplete();
}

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

// --- procedure calls

namespace {

int directionForMode(const QString &mode)
{
    if (mode == QLatin1String("IN"))
        return adParamInput;
    if (mode == QLatin1String("OUT"))
        return adParamOutput;
    return adParamInputOutput;
}

bool isCharacterType(const QString &type)
{
    return type == QLatin1String("CHARACTER") || type == QLatin1String("CHARACTER VARYING")
        || type == QLatin1String("CHARACTER LARGE OBJECT") || type == QLatin1String("GRAPHIC")
        || type == QLatin1String("GRAPHIC VARYING");
}

// The parameter a catalog row describes, for providers that cannot derive them.
AdoParameterPtr parameterFromCatalog(
    const AdoCommand &cmd, const QString &name, const QString &type, long length, int precision, int scale, bool *known)
{
    struct Map
    {
        const char *name;
        int ado;
        int sizeFrom; // 0 none, 1 length, 2 precision
        int initial; // 0 zero, 1 blanks of the length, 2 one blank
    };
    static const Map maps[] = {
        { "CHARACTER", adChar, 1, 1 },
        { "GRAPHIC", adBinary, 1, 1 },
        { "CHARACTER VARYING", adVarChar, 1, 2 },
        { "CHARACTER LARGE OBJECT", adLongVarChar, 1, 2 },
        { "GRAPHIC VARYING", adVarBinary, 1, 2 },
        { "BINARY LARGE OBJECT", adLongVarBinary, 1, 2 },
        { "SMALLINT", adSmallInt, 0, 0 },
        { "NUMERIC", adNumeric, 0, 0 },
        { "DOUBLE PRECISION", adDouble, 0, 0 },
        { "REAL", adSingle, 0, 0 },
        { "INTEGER", adInteger, 0, 0 },
        { "TIMESTAMP", adDBTimeStamp, 0, 0 },
        { "DATE", adDate, 0, 0 },
        { "DECIMAL", adDecimal, 2, 0 },
    };
    for (const Map &m : maps) {
        if (type != QLatin1String(m.name))
            continue;
        *known = true;
        const long size = m.sizeFrom == 1 ? length : m.sizeFrom == 2 ? precision : 0;
        QVariant value = m.initial == 1 ? QVariant(QString(int(qMax(0L, length)), QLatin1Char(' ')))
            : m.initial == 2            ? QVariant(QStringLiteral(" "))
                                        : QVariant(0);
        AdoParameterPtr p = cmd.CreateParameter(name, m.ado, adParamInput, size, value);
        if (m.ado == adDecimal) {
            p->setNumericScale(scale);
            p->setPrecision(precision);
        }
        return p;
    }
    *known = false;
    return nullptr;
}

} // namespace

// The state both procedure runs start from, and the query of the procedure's
// parameters in the host catalog; returns the catalog separator in use.
QString SQLStmtRunner::beginProcedureRun(
    const QString &procname, const QString &proclib, const AdoConnectionPtr &Conn, bool showdw)
{
    MyCon = Conn;
    CMD1 = AdoCommand::create();
    proccmd = AdoCommand::create();
    CmdParms = AdoCommand::create();
    CmdParms->setActiveConnection(MyCon);
    mvarShowDW = showdw;
    StmtType = KindCall;

    const QString separator = catalogSeparator();
    proccmd->setActiveConnection(Session::instance().MainConnection());
    proccmd->setCommandText(
        QStringLiteral("select PARAMETER_MODE, PARAMETER_NAME, DATA_TYPE, NUMERIC_SCALE, NUMERIC_PRECISION, "
                       "CHARACTER_MAXIMUM_LENGTH, ORDINAL_POSITION from qsys2")
        + separator + QStringLiteral("sysparms where SPECIFIC_SCHEMA=? and SPECIFIC_NAME=? order by ORDINAL_POSITION"));
    proccmd->Parameters().Append(proccmd->CreateParameter(QStringLiteral("P1"), adVarChar, adParamInput, 128, proclib));
    proccmd->Parameters().Append(
        proccmd->CreateParameter(QStringLiteral("P2"), adVarChar, adParamInput, 128, procname));
    return separator;
}

void SQLStmtRunner::RunProcedure(const QString &procname, const QString &proclib, const AdoConnectionPtr &Conn,
    bool showdw, const QString &RoutineName)
{
    auto self = keepAlive();
    try {
        const QString separator = beginProcedureRun(procname, proclib, Conn, showdw);
        proccmd->setCommandTimeout(0);

        // The names come from the catalog: they are quoted, never spliced as they stand.
        const QString head = QStringLiteral("CALL ") + db2Name(proclib.trimmed()) + separator
            + db2Name(RoutineName.trimmed()) + QStringLiteral(" (");

        AdoRecordsetPtr list = AdoRecordset::create();
        list->setCacheSize(100);
        list->setCursorLocation(adUseClient);
        list->Open(proccmd);
        CMD1->setActiveConnection(MyCon);

        if (list->Eof()) {
            list->Close();
            CMD1->setCommandText(head + QLatin1Char(')'));
        } else {
            list->MoveLast();
            list->MoveFirst();
            list->setActiveConnection(nullptr);
            const long n = list->RecordCount();
            const QString markers = QStringLiteral("?,").repeated(int(n - 1)) + QStringLiteral("?)");
            CMD1->setCommandText(head + markers);
            CMD1->setCommandTimeout(0);
            CmdParms->setCommandText(head + markers);
            CmdParms->setCommandType(adCmdUnknown);
            CmdParms->setPrepared(true);
            try {
                CmdParms->Parameters().Refresh();
            } catch (const OmbError &) {
                CmdParms->Parameters().clear();
            }
            CMD1->setCommandTimeout(0);

            if (CmdParms->Parameters().Count() != n) {
                // The provider could not describe the call: the catalog does.
                CmdParms->Parameters().clear();
                int counter = 0;
                for (list->MoveFirst(); !list->Eof(); list->MoveNext(), ++counter) {
                    const QVariant name = list->Fields().Item(1).Value();
                    bool known = false;
                    AdoParameterPtr p = parameterFromCatalog(*CmdParms,
                        omb::isDbNull(name) ? QStringLiteral("P%1").arg(counter) : name.toString().trimmed(),
                        list->Fields().Item(2).Value().toString(), list->Fields().Item(5).Value().toLongLong(),
                        list->Fields().Item(4).Value().toInt(), list->Fields().Item(3).Value().toInt(), &known);
                    if (!p)
                        p = CmdParms->CreateParameter(QStringLiteral("P%1").arg(counter), adVarChar, adParamInput,
                            qMax(1LL, list->Fields().Item(5).Value().toLongLong()));
                    CmdParms->Parameters().Append(p);
                }
            }

            int counter = 0;
            for (list->MoveFirst(); !list->Eof(); list->MoveNext(), ++counter) {
                AdoParameter &p = CmdParms->Parameters().Item(counter);
                p.setDirection(directionForMode(list->Fields().Item(0).Value().toString()));
                if (isCharacterType(list->Fields().Item(2).Value().toString()))
                    p.setSize(long(list->Fields().Item(5).Value().toLongLong()));
            }
            list->Close();
            mvarParmsBound = true;
            openParameterDialog(CmdParms, false);
            return;
        }
    } catch (const std::exception &e) {
        StmtError = true;
        ErrorInfo info = firstConnectionError();
        if (info.description.isEmpty())
            info = { describe(e), QString(), QString() };
        emit StatementError(QStringLiteral("Statement Prep"), info.description, info.sqlState,
            info.nativeError.isValid() ? QVariant(info.nativeError.toString()) : QVariant(QString()));
        return;
    }
    ExecuteAndShow();
}

void SQLStmtRunner::RunProcedureOld(
    const QString &procname, const QString &proclib, const AdoConnectionPtr &Conn, bool showdw)
{
    auto self = keepAlive();
    try {
        const QString separator = beginProcedureRun(procname, proclib, Conn, showdw);
        const QString head = QStringLiteral("CALL ") + db2Name(proclib.trimmed()) + separator
            + db2Name(procname.trimmed()) + QStringLiteral(" (");
        AdoRecordsetPtr list = AdoRecordset::create();
        list->setCacheSize(100);
        list->setCursorLocation(adUseClient);
        list->Open(proccmd);
        if (list->Eof()) {
            list->Close();
            return;
        }
        list->MoveLast();
        list->MoveFirst();
        list->setActiveConnection(nullptr);
        const long n = list->RecordCount();
        const QString markers = QStringLiteral("?,").repeated(int(n - 1)) + QStringLiteral("?)");
        CMD1->setActiveConnection(MyCon);
        CMD1->setCommandText(head + markers);
        CmdParms->setCommandText(head + markers);
        int counter = 0;
        for (; !list->Eof(); list->MoveNext(), ++counter) {
            const QVariant name = list->Fields().Item(1).Value();
            bool known = false;
            const QString pname = omb::isDbNull(name) ? QStringLiteral("P%1").arg(counter) : name.toString().trimmed();
            const QString type = list->Fields().Item(2).Value().toString();
            const long length = long(list->Fields().Item(5).Value().toLongLong());
            const int precision = list->Fields().Item(4).Value().toInt();
            const int scale = list->Fields().Item(3).Value().toInt();
            AdoParameterPtr p1 = parameterFromCatalog(*CMD1, pname, type, length, precision, scale, &known);
            if (!p1)
                continue;
            AdoParameterPtr p2 = parameterFromCatalog(*CmdParms, pname, type, length, precision, scale, &known);
            const int direction = directionForMode(list->Fields().Item(0).Value().toString());
            p1->setDirection(direction);
            p2->setDirection(direction);
            CMD1->Parameters().Append(p1);
            CmdParms->Parameters().Append(p2);
        }
        list->Close();
        mvarParmsBound = true;
        makeParameterDialog()->Show();
    } catch (const std::exception &e) {
        StmtError = true;
        emit StatementError(QStringLiteral("Statement Prep"), describe(e), QString(), QString());
    }
}

QVariant SQLStmtRunner::FieldValueForOutput(const AdoField &field)
{
    const QVariant v = field.Value();
    switch (field.Type()) {
    case adInteger: {
        const qlonglong n = v.toLongLong();
        if (n < -32768 || n > 32767)
            throw OmbError(6, QStringLiteral("SQLStmtRunner"), QStringLiteral("Overflow"));
        return QVariant(qint16(n));
    }
    case adDate:
    case adDBDate:
        return QVariant(v.toDateTime());
    case adDecimal:
        return QVariant(v.toString());
    case adChar:
        return PadRight(v, double(field.DefinedSize()));
    default:
        return v;
    }
}

// --- hand-offs

void SQLStmtRunner::ExportStatement(const QString &SQLStatement, const AdoConnectionPtr &Conn)
{
    prepareHandOff(SQLStatement, Conn, HandOff::Export);
}

void SQLStmtRunner::Run3dBrowse(const QString &SQLStatement, const AdoConnectionPtr &Conn)
{
    prepareHandOff(SQLStatement, Conn, HandOff::Browse);
}

void SQLStmtRunner::MakeAspPage(const QString &SQLStatement, const AdoConnectionPtr &Conn)
{
    prepareHandOff(SQLStatement, Conn, HandOff::AspPage);
}

void SQLStmtRunner::prepareHandOff(const QString &SQLStatement, const AdoConnectionPtr &Conn, HandOff which)
{
    auto self = keepAlive();
    MyCon = Conn;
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
    mvarShowDW = false;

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
        CMD1->setCommandTimeout(which == HandOff::Browse ? 700 : 0);
        pumpEvents();
        mvarPrepStart = clockReading();
        CMD1->Parameters().Refresh();
        mvarPrepEnd = clockReading();
    } catch (const std::exception &e) {
        StmtError = true;
        refreshJobLog();
        const QString pending = describe(e);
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
        if (which == HandOff::Export && MyCon)
            MyCon->Errors().Clear();
        return;
    }
    pumpEvents();
    emit ParametersRefresh();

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
        openParameterDialog(CMD1, true);
    } catch (const std::exception &e) {
        StmtError = true;
        emit StatementError(QStringLiteral("Execution"), describe(e), QString(), QString());
    }
}

bool SQLStmtRunner::openForHandOff()
{
    try {
        if (MyCon)
            MyCon->Errors().Clear();
        rs->setCacheSize(cacheSize());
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

void SQLStmtRunner::RunExport()
{
    auto self = keepAlive();
    if (!openForHandOff())
        return;
    try {
        if (IExportWizard *wizard = Windows::create<IExportWizard>()) {
            wizard->SetupExport(rs);
            wizard->Show();
        }
    } catch (...) {
        // the wizard reports its own troubles; the run is over either way
    }
}

void SQLStmtRunner::RunBrowseSetup()
{
    auto self = keepAlive();
    if (!openForHandOff())
        return;
    try {
        if (rs->State() == adStateClosed)
            throw OmbError(AdoErrorCode::adErrObjectClosed, QStringLiteral("ADODB.Recordset"),
                QStringLiteral("Operation is not allowed when the object is closed."));
        IBrowse3dSetup *setup = Windows::create<IBrowse3dSetup>();
        if (!setup)
            throw OmbError(0, QStringLiteral("SQLStmtRunner"), QStringLiteral("The cross-tab setup is not available."));
        m_bsup = setup;
        m_bsupObject = setup->qobject();
        const QPointer<SQLStmtRunner> runner(this);
        setup->setHandlers(
            [runner] {
                if (runner)
                    runner->bsup_BrowseConfigured();
            },
            [runner] {
                if (runner)
                    runner->bsup_BrowseCanceled();
            });
        setup->SetupScreen(rs, keepAlive());
        setup->Show();
    } catch (const std::exception &e) {
        StmtError = true;
        refreshJobLog();
        emit StatementError(QStringLiteral("Execution"), describe(e), QString(), QString());
    }
}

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
    m_bsup = nullptr;
    m_bsupObject = nullptr;
    setup->Unload();
    rs = AdoRecordset::create();
    Kill();
}

void SQLStmtRunner::bsup_BrowseCanceled()
{
    auto self = keepAlive();
    try {
        rs->Close();
    } catch (...) {
    }
    rs = AdoRecordset::create();
    m_bsup = nullptr;
    m_bsupObject = nullptr;
    Kill();
}

void SQLStmtRunner::RunAspWizard()
{
    auto self = keepAlive();
    if (!openForHandOff())
        return;
    try {
        if (IPageWizard *wizard = Windows::create<IPageWizard>()) {
            wizard->SetupPage(CMD1, rs);
            wizard->Show();
        }
    } catch (...) {
    }
    Kill();
}
