#include "CodeEditor.h"
#include "ModalHelpers.h"
#include "Ombrix40MainMod.h"
#include "ResultWindows.h"
#include "RunnerWindows.h"
#include "ScopedSession.h"
#include "ScriptedUserPrompt.h"
#include "SqliteOdbcTest.h"
#include "Startup.h"
#include "frmDocument.h"
#include "frmMain.h"
#include "ombEditorCls.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/RunningStatements.h>
#include <ombRuntime/SettingsStore.h>
#include <ombRuntime/StartupSettings.h>

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <ombODBC400/odbcmodules.h>

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace Ombrix40MainMod;

namespace {

StartupHooks programHooks()
{
    StartupHooks hooks;
    hooks.createEditorAssist = [] {
        if (!EditorAssist)
            EditorAssist = new ombEditorCls(QCoreApplication::applicationDirPath());
    };
    return hooks;
}

void clickInLogon(const char *button)
{
    whenModalOpens([button](QWidget *w) {
        if (auto *b = w->findChild<QPushButton *>(button))
            b->click();
        else
            w->close();
    });
}

// Runs then() once the program's frame shows with its editor. Polled rather
// than timed: a logon on a loaded machine (or under the sanitizers) may take
// longer than any fixed wait, and a frame that never comes would keep the
// program running, so after a minute the test fails and the event loop ends.
class WhenFrameReady
{
public:
    explicit WhenFrameReady(std::function<void()> then)
    {
        m_waited.start();
        m_poll.setInterval(50);
        QObject::connect(&m_poll, &QTimer::timeout, [this, then = std::move(then)] {
            const bool ready = MainFrame && MainFrame->isVisible() && !MainFrame->mdiArea()->subWindowList().isEmpty();
            if (!ready && m_waited.elapsed() < 60000)
                return;
            m_poll.stop();
            if (!ready) {
                ADD_FAILURE() << "the frame did not open with its editor";
                QCoreApplication::exit(1);
                return;
            }
            then();
        });
        m_poll.start();
    }

private:
    QTimer m_poll;
    QElapsedTimer m_waited;
};

// The first SQL editor of the frame.
frmDocument *firstEditor()
{
    for (QMdiSubWindow *s : MainFrame->mdiArea()->subWindowList())
        if (auto *doc = qobject_cast<frmDocument *>(s->widget()))
            return doc;
    return nullptr;
}

class StartupTest : public SqliteOdbcTest
{
protected:
    // The modules register as the program's main has them do, for this test only.
    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        registerShell(&registrations);
        RunnerWindows::registerWindows(&registrations);
        ResultWindows::registerWindows(&registrations);
        frmDocument::registerWindow(&registrations);
    }
    QObject registrations;
    ScopedSession session;
};

} // namespace

TEST_F(StartupTest, CancellingTheLogonEndsTheProgramWithoutAnEditor)
{
    SettingsStore::deleteSetting("Ombrix40", "Startup");
    session->setAS400SpecificMode(true);
    clickInLogon("cmdCancel");
    EXPECT_EQ(Main({ "Ombrix40", "1" }, programHooks()), 0);
    EXPECT_EQ(MainFrame, nullptr);
    EXPECT_FALSE(session->AS400SpecificMode()); // read from the command line before the logon
}

TEST_F(StartupTest, ALogonOpensTheFrameWithOneEmptyEditorUntilTheFrameCloses)
{
    SettingsStore::deleteSetting("Ombrix40", "Startup");
    SaveStartupSetting("AS400Default", dsn());
    clickInLogon("cmdOK");
    int editors = -1;
    QString status;
    bool enabled = false;
    // Once the program runs its event loop: look at the frame, then close it.
    QStringList odbcMessages;
    const WhenFrameReady ready([&] {
        // A message of the ODBC classes goes to the user, not to the console.
        {
            ScriptedUserPrompt prompt;
            prompt.answer(UserPrompt::Ok);
            odbcmodules::showMessage("a message of the ODBC classes");
            for (const UserPrompt::Question &q : prompt.questions())
                odbcMessages << q.text;
        }
        enabled = MainFrame->isEnabled();
        status = MainFrame->statusText();
        editors = 0;
        for (QMdiSubWindow *s : MainFrame->mdiArea()->subWindowList())
            if (auto *doc = qobject_cast<frmDocument *>(s->widget())) {
                ++editors;
                EXPECT_TRUE(doc->editor()->text().isEmpty());
            }
        MainFrame->close();
    });
    // Only the first argument counts: a script named after it is not opened.
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("script.sql"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("SELECT 1;\n");
    }
    EXPECT_EQ(Main({ "Ombrix40", "1", script }, programHooks()), 0);
    EXPECT_FALSE(session->AS400SpecificMode());
    EXPECT_EQ(editors, 1);
    EXPECT_EQ(odbcMessages, QStringList { "a message of the ODBC classes" });
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(status.startsWith("Logged into: ")) << status.toStdString();
    EXPECT_EQ(GetStartupSetting("AS400Default", ""), dsn());
}

// SIGINT (a terminal's Ctrl+C) and SIGTERM end the program in order: every
// event loop ends, a dialog's too, and so does one begun after the signal; the
// windows go without asking about unsaved work, then the connections; Main
// returns 128 plus the signal's number. Each row sends the signal at another
// moment of the run.
struct SignalRow
{
    const char *moment;
    int signal;
    bool inLogon;
    // After the signal, before the event loop has read it: a dialog opens.
    bool dialogAfterwards;
};

class SignalTest : public StartupTest, public ::testing::WithParamInterface<SignalRow>
{
};

TEST_P(SignalTest, ASignalEndsTheProgramInOrderWithoutAsking)
{
    const SignalRow row = GetParam();
    endOnSignals();
    SettingsStore::deleteSetting("Ombrix40", "Startup");
    SaveStartupSetting("AS400Default", dsn());
    ScriptedUserPrompt prompt; // nothing is to be asked
    // Once the signal is read, the program ends: it may not wait for anything.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] {
        ADD_FAILURE() << "the signal was sent a minute ago and the program still runs";
        QCoreApplication::exit(1);
    });
    const auto send = [row, &bound] {
        bound.start(60000);
        std::raise(row.signal);
        if (!row.dialogAfterwards)
            return;
        // The signal is taken; a dialog opened after it must not keep the program waiting.
        QCoreApplication::processEvents();
        QDialog later;
        QTimer stuck;
        stuck.setSingleShot(true);
        QObject::connect(&stuck, &QTimer::timeout, &later, [&later] {
            ADD_FAILURE() << "a dialog opened after the signal kept the program waiting";
            later.reject();
        });
        stuck.start(20000);
        later.exec();
    };
    QPointer<frmMain> frame;
    std::optional<WhenFrameReady> ready;
    if (row.inLogon) {
        whenModalOpens([send](QWidget *) { send(); });
    } else {
        clickInLogon("cmdOK");
        ready.emplace([&] {
            frame = MainFrame;
            // Unsaved work, which a close would ask about.
            firstEditor()->editor()->setText(QStringLiteral("SELECT 1"));
            send();
        });
    }
    EXPECT_EQ(Main({ "Ombrix40", "1" }, programHooks()), 128 + row.signal);
    EXPECT_EQ(MainFrame, nullptr);
    EXPECT_TRUE(frame.isNull()) << "the frame was not deleted";
    EXPECT_TRUE(prompt.questions().isEmpty());
    const AdoConnectionPtr main = session->MainConnection();
    EXPECT_TRUE(!main || main->State() == 0) << "the connection was left open";
}

// The row at the logon dialog comes last: Qt keeps the request to end loops,
// taken before the program's own loop ever ran, until the next
// QCoreApplication::exec, which a program that ends never reaches.
INSTANTIATE_TEST_SUITE_P(Moments, SignalTest,
    ::testing::Values(SignalRow { "CtrlCInTheMainLoop", SIGINT, false, false },
        SignalRow { "SigtermInTheMainLoop", SIGTERM, false, false },
        SignalRow { "CtrlCThenADialog", SIGINT, false, true },
        SignalRow { "SigtermAtTheLogonDialog", SIGTERM, true, false }),
    [](const ::testing::TestParamInfo<SignalRow> &row) { return std::string(row.param.moment); });

// A signal while a statement runs on the window's thread: the statement is
// cancelled and the program ends as it does in its event loop.
TEST_F(StartupTest, ASignalCancelsTheRunningStatementAndEndsTheProgram)
{
    using Clock = std::chrono::steady_clock;
    endOnSignals();
    SettingsStore::deleteSetting("Ombrix40", "Startup");
    SaveStartupSetting("AS400Default", dsn());
    ScriptedUserPrompt prompt; // nothing is to be asked
    clickInLogon("cmdOK");

    std::mutex mutex;
    std::condition_variable changed;
    bool runStarts = false;
    bool ended = false;
    Clock::time_point sent;
    // Sends SIGINT once the long statement runs; a program that has not ended a
    // minute later fails the test at once rather than running the statement out.
    std::thread sender([&] {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, std::chrono::minutes(2), [&] { return runStarts || ended; }) || ended)
            return;
        lock.unlock();
        if (!RunningStatements::waitUntilRunning(std::chrono::minutes(1))) {
            ADD_FAILURE() << "the statement never ran";
            return;
        }
        lock.lock();
        sent = Clock::now();
        ::kill(::getpid(), SIGINT);
        if (!changed.wait_for(lock, std::chrono::minutes(1), [&] { return ended; })) {
            // The console's error stream is being captured: the report goes to the other one.
            std::fprintf(stdout, "FAILED: a minute after SIGINT the statement still runs and the program with it\n");
            std::fflush(nullptr);
            std::_Exit(EXIT_FAILURE);
        }
    });
    const WhenFrameReady ready([&] {
        frmDocument *doc = firstEditor();
        // A thousand million rows: no machine counts them within the test's time.
        doc->editor()->setText(QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                                              "WHERE n < 1000000000) SELECT count(*) FROM c"));
        {
            const std::lock_guard lock(mutex);
            runStarts = true;
        }
        changed.notify_all();
        doc->ExecuteCurrentStatement();
    });
    testing::internal::CaptureStderr();
    const int code = Main({ "Ombrix40", "1" }, programHooks());
    const std::string console = testing::internal::GetCapturedStderr();
    Clock::duration took {};
    {
        const std::lock_guard lock(mutex);
        ended = true;
        took = Clock::now() - sent;
    }
    changed.notify_all();
    sender.join();
    EXPECT_EQ(code, 128 + SIGINT);
    EXPECT_LT(took, std::chrono::minutes(1));
    EXPECT_NE(console.find("Ombrix40: ended by SIGINT\n"), std::string::npos) << console;
    EXPECT_EQ(MainFrame, nullptr);
    EXPECT_TRUE(prompt.questions().isEmpty());
}
