#include "DatabaseConnection.h"

#include "AdoCommand.h"
#include "CatalogModel.h"
#include "AdoLocalDatabase.h"
#include "ErrDisplay.h"
#include "OmbError.h"
#include "Ombrix40MainMod.h"
#include "OptionsApply.h"
#include "SharedCommands.h"
#include "ShellUtilities.h"
#include "StartupSettings.h"
#include "UserPrompt.h"
#include "frmMain.h"
#include "frmOptions.h"
#include "frmProgress.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <exception>

namespace Ombrix40MainMod {

namespace {

void (*g_messageSink)(const QString &) = nullptr;

QString firstErrorOr(const QString &fallback)
{
    if (MainConnection && MainConnection->Errors().Count() > 0)
        return MainConnection->Errors().Item(0).Description();
    return fallback;
}

// Shows a failed provider call with the provider's SQL state and native error.
void reportProviderFailure(const QString &operation, const OmbError &e)
{
    QString state;
    QVariant native = qlonglong(e.number());
    if (MainConnection && MainConnection->Errors().Count() > 0) {
        state = MainConnection->Errors().Item(0).SQLState();
        native = qlonglong(MainConnection->Errors().Item(0).NativeError());
    }
    ErrDisplay::ErrDisp(operation, e.description(), state, native);
}

} // namespace

void setMessageSink(void (*sink)(const QString &))
{
    g_messageSink = sink;
}

void showMessage(const QString &text)
{
    if (g_messageSink) {
        g_messageSink(text);
        return;
    }
    UserPrompt::current().ask({ .text = text, .title = programTitle() });
}

void executeOnMain(const QString &sql)
{
    if (!MainConnection || MainConnection->State() == 0)
        throw OmbError(3704, QStringLiteral("Ombrix40"), QStringLiteral("The main connection is not open."));
    MainConnection->Execute(sql);
}

QString connectedStatusText()
{
    if (AS400SpecificMode)
        return QStringLiteral("Logged into: ") + ServerName + QStringLiteral("  OS/400 Version: ") + DbmsVersion
               + QStringLiteral("  Jobinfo: ") + HostJobString;
    return QStringLiteral("Logged into: ") + ServerName + QStringLiteral("  Version: ") + DbmsVersion;
}

void GetCatalogSeparator()
{
    QString separator;
    try {
        AdoRecordsetPtr rs = MainConnection->OpenSchema(adSchemaDBInfoLiterals);
        while (!rs->Eof()) {
            if (rs->Fields().Item(0).Value().toString() == QLatin1String("CATALOG_SEPARATOR"))
                separator = rs->Fields().Item(1).Value().toString();
            rs->MoveNext();
        }
        rs->Close();
    } catch (const std::exception &) {
        separator.clear();
    }
    CatalogSeparator = separator.isEmpty() ? QStringLiteral(".") : separator;
}

QString GetServerInfo()
{
    QString server = ServerName;
    try {
        server = MainConnection->Properties().value(QStringLiteral("Server Name")).toString();
    } catch (const std::exception &) {
    }
    if (AS400SpecificMode) {
        SetStatusText(QStringLiteral("Getting Job Information..."));
        try {
            auto cmd = AdoCommand::create();
            cmd->setActiveConnection(MainConnection);
            cmd->setCommandText(QStringLiteral("CALL QSYS") + CatalogSeparator
                                + QStringLiteral("QCMDEXC('QSYS/DSPJOBLOG OUTPUT(*OUTFILE) OUTFILE(QTEMP/QAUGDBJOBN) "
                                                 "OUTMBR(*FIRST *REPLACE)',0000000081.00000)"));
            cmd->Execute();
            cmd->setCommandText(
                QStringLiteral("SELECT char(SUBSTRING(QMHJOB,1,10),10) AS JOBNAME,char(SUBSTRING(QMHJOB,11,10),10) AS "
                               "USERNAME,char(SUBSTRING(QMHJOB, 21, 6),6) As JOBNUM,char(QMHJOB) AS COMPJOBSTR FROM "
                               "QTEMP")
                + CatalogSeparator + QStringLiteral("QAUGDBJOBN WHERE QMHMID = 'CPIAD02'"));
            auto rs = AdoRecordset::create();
            rs->Open(cmd);
            if (!rs->Eof()) {
                HostJobName = rs->Fields().Item(0).Value().toString();
                HostJobUser = rs->Fields().Item(1).Value().toString();
                HostJobNumber = rs->Fields().Item(2).Value().toString();
                HostJobString = rs->Fields().Item(3).Value().toString();
            }
            rs->Close();
        } catch (const std::exception &) {
        }
    }
    try {
        DbmsVersion = MainConnection->Properties().value(QStringLiteral("DBMS Version")).toString();
    } catch (const std::exception &) {
    }
    return server;
}

bool ConnectToDatabase()
{
    if (MainConnection && MainConnection->State() != 0) {
        try {
            MainConnection->Close();
        } catch (const std::exception &) {
        }
    }
    MainConnection = AdoConnection::create();
    bool busy = false;
    bool jobLogLoaded = false;
    try {
        BeginBusy();
        busy = true;
        MainConnection->setProvider(QStringLiteral("MSDASQL"));
        MainConnection->Properties().Refresh();
        MainConnection->Open(ConnectString);

        if (!MainOdbcConnection)
            MainOdbcConnection = std::make_shared<odbccon>();
        if (OdbcEnvironment)
            MainOdbcConnection->Connect(OdbcEnvironment, LogonDsn, LogonUser, LogonPassword);

        const QString level = GetStartupSetting(QStringLiteral("IsolationLevel"), QStringLiteral("AC"));
        const int ado = adoIsolationValue(level);
        if (ado >= 0) {
            MainConnection->setIsolationLevel(ado);
            if (AS400SpecificMode)
                MainConnection->Execute(isolationStatement(level));
        }
        GetCatalogSeparator();
        ServerName = GetServerInfo();

        IHostJobLog *log = HostJobLog();
        if (!AS400SpecificMode) {
            if (log)
                log->setJobLogAvailable(false);
            SetStatusText(connectedStatusText());
            EndBusy();
            return true;
        }
        SetStatusText(QStringLiteral("Loading Job Log..."));
        if (log)
            log->LogonAndLoad();
        jobLogLoaded = true;
    } catch (const std::exception &e) {
        if (!jobLogLoaded) {
            if (busy)
                EndBusy();
            const OmbError *oe = dynamic_cast<const OmbError *>(&e);
            showMessage(firstErrorOr(oe ? oe->description() : QString::fromLocal8Bit(e.what())));
            return false;
        }
    }

    // From here on the connection stands; a failing option is ignored.
    IHostJobLog *log = HostJobLog();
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
        QueryTimeLimitSecs = ok && limit > 0 && limit <= INT32_MAX ? qint32(limit) : 0;
        if (log)
            log->SetQueryTimeOut(QueryTimeLimitSecs);
    });
    ignoring([&] {
        MainConnection->Execute(QStringLiteral("CALL QSYS") + CatalogSeparator
                                + QStringLiteral("QCMDEXC('QSYS/CHGJOB INQMSGRPY(*DFT)',0000000027.00000)"));
    });
    SetStatusText(connectedStatusText());
    EndBusy();
    return true;
}

bool RecycleConnection()
{
    if (MainOdbcConnection)
        MainOdbcConnection->Disconnect();
    if (OdbcEnvironment)
        OdbcEnvironment->Sql_End();
    if (MainConnection && MainConnection->State() != 0) {
        try {
            MainConnection->Close();
        } catch (const std::exception &) {
        }
    }
    if (OdbcEnvironment)
        OdbcEnvironment->Sql_Init();
    return ConnectToDatabase();
}

void ShutdownProgram()
{
    auto ignoring = [](auto &&f) {
        try {
            f();
        } catch (const std::exception &) {
        }
    };
    ignoring([] {
        if (MainOdbcConnection)
            MainOdbcConnection->Disconnect();
    });
    ignoring([] {
        if (OdbcEnvironment)
            OdbcEnvironment->Sql_End();
    });
    ignoring([] {
        if (MainConnection && MainConnection->State() != 0)
            MainConnection->Close();
    });
    ignoring([] {
        if (LocalConnection && LocalConnection->State() != 0)
            LocalConnection->Close();
    });
    ignoring([] {
        if (RecentFiles)
            RecentFiles->SaveMRUFileList();
    });
    QCoreApplication::exit(0);
}

void OpenLocalDatabase()
{
    try {
        LocalConnection = AdoLocalDatabase::openOrCreate(AdoLocalDatabase::defaultPath());
    } catch (const OmbError &e) {
        showMessage(QStringLiteral("Error creating local Access Database"));
        showMessage(QStringLiteral("%1 %2").arg(e.number()).arg(e.description()));
    } catch (const std::exception &e) {
        showMessage(QStringLiteral("Error creating local Access Database"));
        showMessage(QString::fromLocal8Bit(e.what()));
    }
}

void registerCatalogContext()
{
    CatalogContext ctx;
    ctx.connection = [] { return MainConnection; };
    ctx.catalogSeparator = [] { return CatalogSeparator; };
    ctx.as400Mode = [] { return AS400SpecificMode; };
    ctx.skipCharCount = [] { return int(SkipCharCount); };
    ctx.progressFactory = []() -> std::unique_ptr<ITableLoadProgress> {
        return std::make_unique<frmProgress>(MainFrame);
    };
    CatalogModel::SetContext(ctx);
}

void registerConnectionCommands()
{
    using SharedCommands::Command;
    SharedCommands::setHandler(Command::RecycleConnection, [] { RecycleConnection(); });
    // Every window's "Exit Program" goes through the frame's close, so that unsaved
    // editors are asked about first; the frame then ends the program.
    SharedCommands::setHandler(Command::ShutdownProgram, [] {
        if (MainFrame)
            MainFrame->close();
        else
            ShutdownProgram();
    });
    frmMain::setShutdownProcedure([] { ShutdownProgram(); });
    // Commit and rollback failures are reported: a silent failure looks like saved work.
    SharedCommands::setHandler(Command::CommitWork, [] {
        try {
            executeOnMain(QStringLiteral("COMMIT"));
        } catch (const OmbError &e) {
            reportProviderFailure(QStringLiteral("Commit"), e);
        }
    });
    SharedCommands::setHandler(Command::RollbackWork, [] {
        try {
            executeOnMain(QStringLiteral("ROLLBACK"));
        } catch (const OmbError &e) {
            reportProviderFailure(QStringLiteral("Rollback"), e);
        }
    });
    SharedCommands::setHandler(Command::ShowOptions, [] {
        static QPointer<frmOptions> shared;
        if (!shared) {
            shared = new frmOptions(MainFrame);
            shared->setAttribute(Qt::WA_DeleteOnClose);
            QObject::connect(shared, &frmOptions::optionsAccepted, [](const OptionsResult &r) {
                OptionsTarget target;
                if (MainConnection && MainConnection->State() != 0) {
                    target.setIsolationLevel = [](int v) { MainConnection->setIsolationLevel(v); };
                    target.execute = [](const QString &sql) { executeOnMain(sql); };
                }
                target.catalogSeparator = CatalogSeparator.isEmpty() ? QStringLiteral(".") : CatalogSeparator;
                target.jobLog = HostJobLog();
                const QStringList errors = ApplyOptions(r, target);
                if (!errors.isEmpty())
                    ErrDisplay::ErrDisp(QStringLiteral("Options"), errors.join(QLatin1Char('\n')), QString(),
                                        QString());
            });
        }
        shared->show();
        shared->raise();
        shared->activateWindow();
    });
}

} // namespace Ombrix40MainMod
