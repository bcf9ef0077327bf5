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
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace Ombrix40MainMod {

namespace {

// The handler may do almost nothing: it writes the signal's number into a pipe,
// and the event loop reads it there.
int signalPipe[2] = { -1, -1 };
// The signal that asked the program to end, read from the pipe; 0 while none has.
int endingSignal = 0;

extern "C" void onEndingSignal(int signal)
{
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // Non-blocking: a full pipe already holds a request to end.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

// Ends every running loop, a dialog's too; Qt also ends at once any loop begun
// later on the way out (start-up may open the logon dialog after a message).
// Main then ends the program.
void readEndingSignals()
{
    unsigned char byte = 0;
    while (::read(signalPipe[0], &byte, 1) == 1)
        if (endingSignal == 0)
            endingSignal = byte;
    if (endingSignal != 0)
        QCoreApplication::exit(128 + endingSignal);
}

// After a signal: the windows go first, then the connections their statements
// used, as when the frame closes, but nobody is asked about unsaved work.
int endBySignal()
{
    delete MainFrame; // resets MainFrame
    CloseConnections();
    // As ShutdownProgram, but no QCoreApplication::exit(): with no loop running
    // it would end the next loop at once.
    try {
        if (RecentFiles)
            RecentFiles->SaveMRUFileList();
    } catch (const std::exception &) {
    }
    const int code = 128 + endingSignal;
    // Whoever sent it sees the program end by itself, not killed.
    std::fprintf(stderr, "Ombrix40: ended by %s\n", endingSignal == SIGINT ? "SIGINT" : "SIGTERM");
    endingSignal = 0;
    return code;
}

} // namespace

void endOnSignals()
{
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { readEndingSignals(); });
    struct sigaction action = {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : { SIGINT, SIGTERM })
        sigaction(signal, &action, nullptr);
}

void registerShell(QObject *owner)
{
    SharedCommands::registerCommands(owner);
    registerConnectionCommands(owner);
    registerCatalogProgress(owner);
}

int Main(const QStringList &arguments, const StartupHooks &hooks)
{
    // A signal sent before now is still in the pipe.
    endingSignal = 0;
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
            if (endingSignal != 0)
                return endBySignal();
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
    // A signal taken in a dialog's loop during start-up has ended that loop already.
    const int result = endingSignal != 0 ? 0 : QApplication::exec();
    return endingSignal != 0 ? endBySignal() : result;
}

} // namespace Ombrix40MainMod
