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
#include <ombRuntime/RunningStatements.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/StartupSettings.h>
#include <ombRuntime/UserPrompt.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

namespace Ombrix40MainMod {

namespace {

// The request to end the program by a signal: the one place that knows whether
// one came and which. The first signal wins; a second changes nothing.
class EndingSignal
{
public:
    void take(int signal)
    {
        int none = 0;
        m_signal.compare_exchange_strong(none, signal);
    }
    bool taken() const { return m_signal.load() != 0; }
    int exitCode() const { return 128 + m_signal.load(); }
    const char *name() const { return m_signal.load() == SIGINT ? "SIGINT" : "SIGTERM"; }
    // Once the run it ends is over.
    void clear() { m_signal.store(0); }

private:
    std::atomic<int> m_signal { 0 };
};

EndingSignal ending;

// However the way out goes, the program ends within this time of the signal.
// The way out waits for the window's thread to come back from a statement,
// which the signal's cancel ends; a driver call that no cancel reaches (one
// that waits for good) would keep the program running after the signal.
constexpr auto kLastResort = std::chrono::seconds(10);

// Armed by the signal, stood down when the way out is done: after the time it
// ends the process where it stands, as the signal's exit status says.
class LastResort
{
public:
    void arm(int exitCode, const char *signalName)
    {
        const std::lock_guard lock(m_mutex);
        if (m_thread.joinable())
            return;
        m_done = false;
        m_thread = std::thread([this, exitCode, signalName] {
            std::unique_lock wait(m_mutex);
            if (m_changed.wait_for(wait, kLastResort, [this] { return m_done; }))
                return;
            std::fprintf(stderr,
                "Ombrix40: ended by %s, without closing its windows: the window's thread did not come back from a "
                "call %lld seconds after the signal\n",
                signalName, static_cast<long long>(kLastResort.count()));
            std::fflush(stderr);
            std::_Exit(exitCode);
        });
    }
    void standDown()
    {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_thread.joinable())
                return;
            m_done = true;
        }
        m_changed.notify_all();
        m_thread.join();
        m_thread = std::thread();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    std::thread m_thread;
};

// Never destroyed: its thread may still wait when the process ends otherwise.
LastResort &lastResort()
{
    static auto *const resort = new LastResort;
    return *resort;
}

// The handler may do almost nothing: it writes the signal's number into a pipe.
// A thread of its own reads it there, because the window's thread may be inside
// a statement that lasts (it sees no event until the statement ends): that
// thread cancels the running statements, then wakes the event loop through a
// second pipe.
int signalPipe[2] = { -1, -1 };
int wakePipe[2] = { -1, -1 };

extern "C" void onEndingSignal(int signal)
{
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // Non-blocking: a full pipe already holds a request to end.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

void takeSignals()
{
    unsigned char byte = 0;
    for (;;) {
        const ssize_t n = ::read(signalPipe[0], &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != 1)
            return;
        ending.take(byte);
        lastResort().arm(ending.exitCode(), ending.name());
        RunningStatements::beginCancelling();
        [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
        // Until the window's thread is back in its event loop and has read the wakeup.
        RunningStatements::cancelWhileCancelling();
    }
}

// Ends every running loop, a dialog's too; Qt also ends at once any loop begun
// later on the way out (start-up may open the logon dialog after a message).
// Main then ends the program.
void readWakeups()
{
    unsigned char byte = 0;
    while (::read(wakePipe[0], &byte, 1) == 1) {
        // Each byte is one more wakeup; one is enough.
    }
    // No statement runs on this thread now; those of the way out may run.
    RunningStatements::stopCancelling();
    if (ending.taken())
        QCoreApplication::exit(ending.exitCode());
}

// The answers of the way out on a signal: nobody is there to ask, and the
// program ends whatever is answered. Work that is not saved is let go (No),
// as deleting its window would; nothing is chosen, printed or opened.
class NobodyAsked : public UserPrompt
{
public:
    Answer ask(const Question &question) override
    {
        for (const Button b : { No, Cancel, Ok })
            if (question.buttons.testFlag(b))
                return b;
        return NoButton;
    }
    std::optional<QString> openFile(const FileDialogSpec &) override { return std::nullopt; }
    std::optional<QString> saveFile(const FileDialogSpec &) override { return std::nullopt; }
    bool pageSetup(QPrinter &) override { return false; }
    bool printer(QPrinter &) override { return false; }
};

// As File > Exit Program: the frame closes, and with it every window in it,
// each in its own way (a wizard's pages let their wizard go, which keeps a
// page of its own outside the frame); then what they left to be deleted is.
// The run is ending here, not through the frame's own end (ShutdownProgram).
// A frame that stays (a window that would not close) is deleted with what is
// in it.
void closeEveryWindow()
{
    NobodyAsked nobody;
    UserPrompt *before = UserPrompt::install(&nobody);
    if (frmMain *frame = MainFrame) {
        QObject::disconnect(frame, &frmMain::closed, nullptr, nullptr);
        frame->close();
    }
    // Twice: a window deleted may leave another to be deleted after it.
    for (int pass = 0; pass < 2; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete MainFrame; // resets MainFrame
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    UserPrompt::install(before);
}

// After a signal: the windows go first, then the connections their statements
// used, as when the frame closes, but nobody is asked about unsaved work.
int endBySignal()
{
    RunningStatements::stopCancelling();
    closeEveryWindow();
    CloseConnections();
    // As ShutdownProgram, but no QCoreApplication::exit(): with no loop running
    // it would end the next loop at once.
    try {
        if (RecentFiles)
            RecentFiles->SaveMRUFileList();
    } catch (const std::exception &) {
    }
    const int code = ending.exitCode();
    // Whoever sent it sees the program end by itself, not killed.
    std::fprintf(stderr, "Ombrix40: ended by %s\n", ending.name());
    ending.clear();
    RunningStatements::allowReading();
    lastResort().standDown();
    return code;
}

// The program's run ends here: by the signal when one came, else with result.
int endOfRun(int result)
{
    return ending.taken() ? endBySignal() : result;
}

} // namespace

void endOnSignals()
{
    if (signalPipe[0] >= 0)
        return;
    // The signal's pipe blocks its reader only; the handler never waits.
    if (::pipe2(signalPipe, O_CLOEXEC) != 0 || ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0
        || ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { readWakeups(); });
    // It lives as long as the process, blocked in its read.
    std::thread(takeSignals).detach();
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
    // A signal taken before now still counts: it is cleared only by the run it ends.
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
            if (ending.taken())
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
    return endOfRun(ending.taken() ? 0 : QApplication::exec());
}

} // namespace Ombrix40MainMod
