#include "Startup.h"
#include <ombODBC400/odbcmodules.h>

#include "DatabaseConnection.h"
#include "ErrDisplay.h"
#include "Ombrix40MainMod.h"
#include "SharedCommands.h"
#include "ShellUtilities.h"
#include "frmMain.h"
#include "frmODBCLogon.h"
#include "frmProgress.h"
#include <ombODBC400/odbcenv.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/Commands.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/StartupSettings.h>
#include <ombRuntime/UserPrompt.h>

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <exception>

namespace Ombrix40MainMod {

void registerShell(QObject *owner)
{
    SharedCommands::registerCommands(owner);
    registerConnectionCommands(owner);
    registerCatalogProgress(owner);
}

int Main(const QStringList &arguments, const StartupHooks &hooks)
{
    try {
        RecentFiles = std::make_unique<mruListClass>();
    } catch (const std::exception &) {
    }
    const QString help = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help/index.html"));
    SharedCommands::setHelpFile(help);
    // The ODBC classes' messages are the user's, in a message box, not the console's;
    // the program's run ends with the hook.
    odbcmodules::setMessageHook(
        [](const QString &text) { UserPrompt::current().ask({ .text = text, .title = programTitle() }); });
    struct HookRelease
    {
        ~HookRelease() { odbcmodules::setMessageHook(nullptr); }
    } releaseHook;

    Session &session = Session::instance();
    try {
        const auto environment = std::make_shared<odbcenv>();
        environment->Sql_Init();
        session.setOdbcConnection(environment, session.MainOdbcConnection());

        auto *frame = new frmMain;
        frame->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(frame, &frmMain::closed, [] { ShutdownProgram(); });
        MainFrame = frame;
        frame->setEnabled(false);
        frame->show();

        const QStringList failed = LoadDisplaySettings();
        if (!failed.isEmpty())
            showMessage(QStringLiteral("Error Retrieving Registry Settings\n\nThese settings could not be read and "
                                       "keep their defaults: %1")
                            .arg(failed.join(QStringLiteral(", "))));
        session.dimensions().InitDimensions();
        OpenLocalDatabase();
        ReadCommandLine(arguments.mid(1).join(QLatin1Char(' ')));

        SetStatusText(QStringLiteral("Setup Syntax..."));
        if (hooks.createEditorAssist)
            hooks.createEditorAssist();

        // A headless demo logs on from the environment; a failed attempt has
        // said why, and the dialog offers the next.
        const bool fromEnvironment = frmODBCLogon::logOnFromEnvironment();
        bool success = fromEnvironment;
        if (!success) {
            frmODBCLogon logon(frame);
            logon.exec();
            success = logon.LoginSuccess;
        }
        if (!success) {
            environment->Sql_End();
            MainFrame = nullptr;
            delete frame;
            return 0;
        }
        if (session.MainConnection())
            session.MainConnection()->Errors().Clear();
        frame->setEnabled(true);
        Commands::run(CommandId::NewSqlEditor);
        // On a virtual display nobody sees the status line: the console gets it,
        // so that whoever started the program knows it is logged on, and where.
        if (fromEnvironment)
            std::fprintf(stderr, "Ombrix40: %s\n", qUtf8Printable(frame->statusText()));
    } catch (const OmbError &e) {
        UserPrompt::current().ask(
            { .text = QStringLiteral("Start-up failed: %1 %2").arg(e.number()).arg(e.description()),
                .title = QStringLiteral("Ombrix Enterprise"),
                .icon = UserPrompt::Icon::Critical });
        return 1;
    } catch (const std::exception &e) {
        UserPrompt::current().ask({ .text = QStringLiteral("Start-up failed: %1").arg(QString::fromLocal8Bit(e.what())),
            .title = QStringLiteral("Ombrix Enterprise"),
            .icon = UserPrompt::Icon::Critical });
        return 1;
    }
    return QApplication::exec();
}

} // namespace Ombrix40MainMod
