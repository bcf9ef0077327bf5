#include "DatabaseConnection.h"
#include "LogonFailure.h"

#include "CatalogModel.h"
#include "ErrDisplay.h"
#include "IHostJobLog.h"
#include "Ombrix40MainMod.h"
#include "OptionsApply.h"
#include "ShellUtilities.h"
#include "UnitOfWork.h"
#include "frmMain.h"
#include "frmOptions.h"
#include "frmProgress.h"
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcenv.h>
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoLocalDatabase.h>
#include <ombRuntime/Commands.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/StartupSettings.h>
#include <ombRuntime/UserPrompt.h>
#include <ombRuntime/Windows.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <exception>

namespace Ombrix40MainMod {

namespace {

// The main connection's first diagnostic that reports a failure: a record left
// over from a call that succeeded with information ("option value changed")
// is not the cause of anything.
const AdoError *firstErrorRecord()
{
    const AdoConnectionPtr main = Session::instance().MainConnection();
    if (!main)
        return nullptr;
    for (const AdoError &e : main->Errors())
        if (!LogonFailure::isInformational(e.SQLState()))
            return &e;
    return nullptr;
}

QString firstErrorOr(const QString &fallback)
{
    if (const AdoError *e = firstErrorRecord())
        return e->Description();
    return fallback;
}

// Shows a failed provider call with the provider's SQL state and native error.
void reportProviderFailure(const QString &operation, const OmbError &e)
{
    QString state;
    QVariant native = qlonglong(e.number());
    if (const AdoError *record = firstErrorRecord()) {
        state = record->SQLState();
        native = qlonglong(record->NativeError());
    }
    ErrDisplay::ErrDisp(operation, e.description(), state, native);
}

// The host job log, or none when it cannot be made (its mirror lives in the
// local work database, which may be missing or unusable).
IHostJobLog *jobLogOrNone()
{
    try {
        return Windows::service<IHostJobLog>();
    } catch (const std::exception &) {
        return nullptr;
    }
}

} // namespace

void showMessage(const QString &text)
{
    UserPrompt::current().ask({ .text = text, .title = programTitle() });
}

void executeOnMain(const QString &sql)
{
    const AdoConnectionPtr main = Session::instance().MainConnection();
    if (!main || main->State() == 0)
        throw OmbError(3704, QStringLiteral("Ombrix40"), QStringLiteral("The main connection is not open."));
    main->Execute(sql);
}

// Commits or rolls back the main connection's work: through the driver when
// autocommit is off (the statement text would leave the driver's own
// transaction state behind), else by statement, as the host takes it.
void endWork(bool commit)
{
    const AdoConnectionPtr main = Session::instance().MainConnection();
    if (main && main->State() != 0 && !main->AutoCommit()) {
        // A server that has thrown the unit of work away rolls it back at the
        // Commit, and the driver reports success: say that nothing was committed.
        const UnitOfWork::Loss lost = commit ? UnitOfWork::lostBeforeCommit(main) : UnitOfWork::Loss();
        if (commit) {
            try {
                main->CommitTrans();
            } catch (const OmbError &e) {
                // A COMMIT that fails may have ended the unit of work as a rollback: said with the failure.
                const AdoError *record = firstErrorRecord();
                const QString state = record ? record->SQLState() : QString();
                const QVariant native = qlonglong(record ? record->NativeError() : e.number());
                const QString loss = UnitOfWork::afterFailedCommit(main, e.description(), state);
                ErrDisplay::ErrDisp(
                    QStringLiteral("Commit"), UnitOfWork::withLoss(e.description(), loss), state, native);
                return;
            }
        } else {
            main->RollbackTrans();
        }
        UnitOfWork::ended(main);
        if (!lost.text.isEmpty())
            ErrDisplay::ErrDisp(QStringLiteral("Commit"), lost.text, lost.sqlState, QString());
        return;
    }
    // With autocommit every statement is already ended; the statement still
    // ends a transaction the user began in SQL. "No transaction is active" is
    // no failure here, so nothing is reported.
    try {
        executeOnMain(commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    } catch (const std::exception &) {
    }
}

QString qualifiedJobText(const HostJob &job)
{
    const QString number = job.HostJobNumber.trimmed();
    const QString user = job.HostJobUser.trimmed();
    const QString name = job.HostJobName.trimmed();
    if (number.isEmpty() && user.isEmpty() && name.isEmpty())
        return job.HostJobString.trimmed();
    return number + QLatin1Char('/') + user + QLatin1Char('/') + name;
}

QString connectedStatusText()
{
    const Session &s = Session::instance();
    // The job as the host writes it (number/user/name); the 26-character
    // form stays for the host APIs that take it.
    if (s.AS400SpecificMode())
        return QStringLiteral("Logged into: ") + s.ServerName() + QStringLiteral("  OS/400 Version: ") + s.DbmsVersion()
            + QStringLiteral("  Jobinfo: ") + qualifiedJobText(s.job());
    return QStringLiteral("Logged into: ") + s.ServerName() + QStringLiteral("  Version: ") + s.DbmsVersion();
}

void GetCatalogSeparator()
{
    QString separator;
    try {
        AdoRecordsetPtr rs = Session::instance().MainConnection()->OpenSchema(adSchemaDBInfoLiterals);
        while (!rs->Eof()) {
            if (rs->Fields().Item(0).Value().toString() == QLatin1String("CATALOG_SEPARATOR"))
                separator = rs->Fields().Item(1).Value().toString();
            rs->MoveNext();
        }
        rs->Close();
    } catch (const std::exception &) {
        separator.clear();
    }
    Session::instance().setCatalogSeparator(separator.isEmpty() ? QStringLiteral(".") : separator);
}

QString GetServerInfo()
{
    Session &s = Session::instance();
    const AdoConnectionPtr main = s.MainConnection();
    const QString separator = s.CatalogSeparator();
    QString server = s.ServerName();
    try {
        server = main->Properties().value(QStringLiteral("Server Name")).toString();
    } catch (const std::exception &) {
    }
    if (s.AS400SpecificMode()) {
        SetStatusText(QStringLiteral("Getting Job Information..."));
        try {
            auto cmd = AdoCommand::create();
            cmd->setActiveConnection(main);
            cmd->setCommandText(QStringLiteral("CALL QSYS") + separator
                + QStringLiteral("QCMDEXC('QSYS/DSPJOBLOG OUTPUT(*OUTFILE) OUTFILE(QTEMP/QAUGDBJOBN) "
                                 "OUTMBR(*FIRST *REPLACE)',0000000081.00000)"));
            cmd->Execute();
            cmd->setCommandText(
                QStringLiteral("SELECT char(SUBSTRING(QMHJOB,1,10),10) AS JOBNAME,char(SUBSTRING(QMHJOB,11,10),10) AS "
                               "USERNAME,char(SUBSTRING(QMHJOB, 21, 6),6) As JOBNUM,char(QMHJOB) AS COMPJOBSTR FROM "
                               "QTEMP")
                + separator + QStringLiteral("QAUGDBJOBN WHERE QMHMID = 'CPIAD02'"));
            auto rs = AdoRecordset::create();
            rs->Open(cmd);
            if (!rs->Eof()) {
                HostJob job;
                job.HostJobName = rs->Fields().Item(0).Value().toString();
                job.HostJobUser = rs->Fields().Item(1).Value().toString();
                job.HostJobNumber = rs->Fields().Item(2).Value().toString();
                job.HostJobString = rs->Fields().Item(3).Value().toString();
                s.setJob(job);
            }
            rs->Close();
        } catch (const std::exception &) {
        }
    }
    try {
        const QString version = main->Properties().value(QStringLiteral("DBMS Version")).toString();
        s.setServer(s.ServerName(), version);
    } catch (const std::exception &) {
    }
    return server;
}

bool ConnectToDatabase()
{
    Session &s = Session::instance();
    if (const AdoConnectionPtr old = s.MainConnection(); old && old->State() != 0) {
        try {
            old->Close();
        } catch (const std::exception &) {
        }
    }
    const AdoConnectionPtr main = AdoConnection::create();
    s.setMainConnection(main);
    bool busy = false;
    bool jobLogLoaded = false;
    try {
        BeginBusy();
        busy = true;
        const SessionLogon &logon = s.logon();
        main->setProvider(QStringLiteral("MSDASQL"));
        main->Properties().Refresh();
        main->Open(logon.ConnectString);

        if (!s.MainOdbcConnection())
            s.setOdbcConnection(s.OdbcEnvironment(), std::make_shared<odbccon>());
        if (s.OdbcEnvironment())
            s.MainOdbcConnection()->Connect(s.OdbcEnvironment(), logon.LogonDsn, logon.LogonUser, logon.LogonPassword);

        const QString level = GetStartupSetting(QStringLiteral("IsolationLevel"), QStringLiteral("AC"));
        const int ado = adoIsolationValue(level);
        if (ado >= 0) {
            main->setAutoCommit(level == QLatin1String("AC"));
            main->setIsolationLevel(ado);
            if (s.AS400SpecificMode())
                main->Execute(isolationStatement(level));
        }
        GetCatalogSeparator();
        const QString server = GetServerInfo();
        s.setServer(server, s.DbmsVersion());

        IHostJobLog *log = jobLogOrNone();
        if (!s.AS400SpecificMode()) {
            if (log)
                log->setJobLogAvailable(false);
            SetStatusText(connectedStatusText());
            EndBusy();
            // The job log viewer's command follows the job log.
            Commands::refresh();
            return true;
        }
        SetStatusText(QStringLiteral("Loading Job Log..."));
        // Without the local work database there is no job log mirror: the
        // logon goes on, and the job log viewer says it is not available.
        if (log)
            log->LogonAndLoad();
        jobLogLoaded = true;
    } catch (const std::exception &e) {
        if (!jobLogLoaded) {
            if (busy)
                EndBusy();
            const OmbError *oe = dynamic_cast<const OmbError *>(&e);
            const QString detail = firstErrorOr(oe ? oe->description() : QString::fromLocal8Bit(e.what()));
            QString state;
            if (const AdoError *record = firstErrorRecord())
                state = record->SQLState();
            QString dsn = s.logon().LogonDsn;
            if (dsn.isEmpty())
                dsn = LogonFailure::dataSourceOf(s.logon().ConnectString);
            UserPrompt::current().ask({ .text = LogonFailure::message(dsn, state, detail),
                .title = programTitle(),
                .icon = UserPrompt::Icon::Warning });
            Commands::refresh();
            return false;
        }
    }

    // From here on the connection stands; a failing option is ignored.
    IHostJobLog *log = jobLogOrNone();
    auto ignoring = [](auto &&f) {
        try {
            f();
        } catch (const std::exception &) {
        }
    };
    if (GetStartupSetting(QStringLiteral("PrivateQAQQINI"), false) == QLatin1String("True") && log) {
        ignoring([&] { log->EnableQAQQINI(); });
        if (GetStartupSetting(QStringLiteral("QAQQINIMessageDebug"), false) == QLatin1String("True"))
            ignoring([&] { log->SetQAQQINIMessageDebug(true); });
        if (GetStartupSetting(QStringLiteral("QAQQINIForceJoinOrder"), false) == QLatin1String("True"))
            ignoring([&] { log->SetQAQQINIForceJoinOrder(true); });
    }
    ignoring([&] {
        bool ok = false;
        const qint64 limit = GetStartupSetting(QStringLiteral("QueryTimeLimit"), 0).toLongLong(&ok);
        SessionOptions options = s.options();
        options.QueryTimeLimitSecs = ok && limit > 0 && limit <= INT32_MAX ? qint32(limit) : 0;
        s.setOptions(options);
        if (log)
            log->SetQueryTimeOut(options.QueryTimeLimitSecs);
    });
    ignoring([&] {
        main->Execute(QStringLiteral("CALL QSYS") + s.CatalogSeparator()
            + QStringLiteral("QCMDEXC('QSYS/CHGJOB INQMSGRPY(*DFT)',0000000027.00000)"));
    });
    SetStatusText(connectedStatusText());
    EndBusy();
    Commands::refresh();
    return true;
}

bool RecycleConnection()
{
    const Session &s = Session::instance();
    if (s.MainOdbcConnection())
        s.MainOdbcConnection()->Disconnect();
    if (s.OdbcEnvironment())
        s.OdbcEnvironment()->Sql_End();
    if (const AdoConnectionPtr main = s.MainConnection(); main && main->State() != 0) {
        try {
            main->Close();
        } catch (const std::exception &) {
        }
    }
    if (s.OdbcEnvironment())
        s.OdbcEnvironment()->Sql_Init();
    return ConnectToDatabase();
}

namespace {
template <typename F> void ignoring(F &&f)
{
    try {
        f();
    } catch (const std::exception &) {
    }
}
} // namespace

void CloseConnections()
{
    const Session &s = Session::instance();
    ignoring([&] {
        if (s.MainOdbcConnection())
            s.MainOdbcConnection()->Disconnect();
    });
    ignoring([&] {
        if (s.OdbcEnvironment())
            s.OdbcEnvironment()->Sql_End();
    });
    ignoring([&] {
        if (s.MainConnection() && s.MainConnection()->State() != 0)
            s.MainConnection()->Close();
    });
    ignoring([&] {
        if (s.LocalConnection() && s.LocalConnection()->State() != 0)
            s.LocalConnection()->Close();
    });
}

void ShutdownProgram()
{
    CloseConnections();
    ignoring([] {
        if (RecentFiles)
            RecentFiles->SaveMRUFileList();
    });
    QCoreApplication::exit(0);
}

void OpenLocalDatabase()
{
    try {
        QString notice;
        Session::instance().setLocalConnection(
            AdoLocalDatabase::openOrCreate(AdoLocalDatabase::defaultPath(), &notice));
        if (!notice.isEmpty())
            showMessage(notice);
    } catch (const OmbError &e) {
        showMessage(QStringLiteral("Error creating local Access Database"));
        showMessage(QStringLiteral("%1 %2").arg(e.number()).arg(e.description()));
    } catch (const std::exception &e) {
        showMessage(QStringLiteral("Error creating local Access Database"));
        showMessage(QString::fromLocal8Bit(e.what()));
    }
}

void registerCatalogProgress(QObject *owner)
{
    Windows::registerFactory<ITableLoadProgress>([] { return new frmProgress(MainFrame); }, owner);
}

namespace {

// The one options window, brought forward when open.
void showOptions()
{
    static QPointer<frmOptions> shared;
    if (!shared) {
        shared = new frmOptions(MainFrame);
        shared->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(shared, &frmOptions::optionsAccepted, [](const OptionsResult &r) {
            OptionsTarget target;
            const Session &s = Session::instance();
            if (const AdoConnectionPtr main = s.MainConnection(); main && main->State() != 0) {
                target.setAutoCommit = [main](bool on) { main->setAutoCommit(on); };
                target.setIsolationLevel = [main](int v) { main->setIsolationLevel(v); };
                if (s.AS400SpecificMode())
                    target.execute = [](const QString &sql) { executeOnMain(sql); };
            }
            target.catalogSeparator = s.CatalogSeparator().isEmpty() ? QStringLiteral(".") : s.CatalogSeparator();
            target.jobLog = jobLogOrNone();
            const QStringList errors = ApplyOptions(r, target);
            if (!errors.isEmpty())
                ErrDisplay::ErrDisp(QStringLiteral("Options"), errors.join(QLatin1Char('\n')), QString(), QString());
        });
    }
    shared->show();
    shared->raise();
    shared->activateWindow();
}

} // namespace

void registerConnectionCommands(QObject *owner)
{
    Commands::registerHandler(
        CommandId::RecycleConnection, [] { RecycleConnection(); }, owner);
    // Every window's "Exit Program" goes through the frame's close, so that unsaved
    // editors are asked about first; the frame then ends the program.
    Commands::registerHandler(
        CommandId::ShutdownProgram,
        [] {
            if (MainFrame)
                MainFrame->close();
            else
                ShutdownProgram();
        },
        owner);
    // Commit and rollback failures are reported: a silent failure looks like saved work.
    Commands::registerHandler(
        CommandId::CommitWork,
        [] {
            try {
                endWork(true);
            } catch (const OmbError &e) {
                reportProviderFailure(QStringLiteral("Commit"), e);
            }
        },
        owner);
    Commands::registerHandler(
        CommandId::RollbackWork,
        [] {
            try {
                endWork(false);
            } catch (const OmbError &e) {
                reportProviderFailure(QStringLiteral("Rollback"), e);
            }
        },
        owner);
    Commands::registerHandler(CommandId::ShowOptions, &showOptions, owner);
}

} // namespace Ombrix40MainMod
