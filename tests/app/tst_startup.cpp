#include "CodeEditor.h"
#include "ConsoleCapture.h"
#include "DataWindow.h"
#include "EventWait.h"
#include "FlexGrid.h"
#include "ModalHelpers.h"
#include "OdbcExec.h"
#include "OdbcTestEnv.h"
#include "Ombrix40MainMod.h"
#include "QueryWizardWindows.h"
#include "ResultWindows.h"
#include "RunnerWindows.h"
#include "ScopedSession.h"
#include "ScriptedUserPrompt.h"
#include "SqliteOdbcTest.h"
#include "Startup.h"
#include "ThreadCpu.h"
#include "WaitUntilDue.h"
#include "frmDocument.h"
#include "frmDocumentStatementCommands.h"
#include "frmMain.h"
#include "ombEditorCls.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/Commands.h>
#include <ombRuntime/RunningStatements.h>
#include <ombRuntime/SettingsStore.h>
#include <ombRuntime/StartupSettings.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <ombODBC400/odbcmodules.h>

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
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
// program running, so after the event limit the test fails and the event loop ends.
class WhenFrameReady
{
public:
    explicit WhenFrameReady(std::function<void()> then)
    {
        m_waited.start();
        m_poll.setInterval(50);
        QObject::connect(&m_poll, &QTimer::timeout, [this, then = std::move(then)] {
            const bool ready = MainFrame && MainFrame->isVisible() && !MainFrame->mdiArea()->subWindowList().isEmpty();
            if (!ready && m_waited.elapsed() < std::chrono::milliseconds(eventwait::kLimit).count())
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

namespace {

// Sends a signal to the process once, after arm(), the work is where the
// test means it to be (due(), asked every few milliseconds: an event of the
// work, never a set time, which a busy machine would make come too soon), from
// a thread of its own, as a terminal or a session manager would, however busy
// the window's thread is; disarm() once the program has ended tells whether it
// was sent.
class SignalLater
{
public:
    SignalLater(int signal, std::function<bool()> due)
        : m_thread([this, signal, due = std::move(due)] {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_armed || m_done; });
            if (!waitUntilDue(lock, m_changed, due, [this] { return m_done; }))
                return;
            m_sent = true;
            ::kill(::getpid(), signal);
        })
    {
    }
    ~SignalLater() { disarm(); }
    void arm()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_armed = true;
        }
        m_changed.notify_all();
    }
    // Whether the signal was sent.
    bool disarm()
    {
        bool sent = false;
        {
            const std::lock_guard lock(m_mutex);
            sent = m_sent;
            m_done = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return sent;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_armed = false;
    bool m_done = false;
    bool m_sent = false;
    std::thread m_thread; // last
};

// Rows enough that a read that missed the signal reads on long after it (and
// shows, as the grid's rows, that it went to the end).
constexpr int kManyRows = 6000000;
// The window's thread's processor time in the read before the signal: far
// more than the execute and the first block cost it, far less than the rows.
constexpr auto kReadUnderWay = std::chrono::milliseconds(200);
// The grid's rows before the signal, when it reads batch after batch.
constexpr int kBatchedRows = 2000;

// Before the signal rows below, whose last leaves Qt's request to end loops
// pending (see there). The ways the program reads rows that a user starts and waits on; the rest
// (the grid's further batches, a saved recordset, the cross-tab's load, the
// read ahead on a fetch thread) are tests/odbc/tst_odbc_ending's rows.
enum class Read { FetchRest, BatchesAtTheLastRow, OutputXmlRecordset };

struct ReadRow
{
    const char *name;
    Read read;
    bool host;
    int signal;
};

class ReadSignalTest : public StartupTest, public ::testing::WithParamInterface<ReadRow>
{
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        if (GetParam().host && !OdbcTestEnv::hostAvailable()) {
            if (OdbcTestEnv::hostRequired())
                FAIL() << "the AS/400 host stand-in is not running (devhost/start) but the run requires it";
            GTEST_SKIP() << "no AS/400 host stand-in running: start it with devhost/start, or run scripts/test";
        }
    }
    void TearDown() override
    {
        for (const char *name :
            { "OMBRIX_LOGON_AUTO", "OMBRIX_LOGON_DSN", "OMBRIX_LOGON_USER", "OMBRIX_LOGON_PASSWORD" })
            qunsetenv(name);
        StartupTest::TearDown();
    }
};

DataWindow *firstDataWindow()
{
    for (QMdiSubWindow *s : MainFrame->mdiArea()->subWindowList())
        if (auto *w = qobject_cast<DataWindow *>(s->widget()))
            return w;
    return nullptr;
}

} // namespace

// SIGINT or SIGTERM while the program reads a long result: the read ends at
// its next step, before its last row, the program as it ends in its event loop
// (by the signal's way out, not by its last resort, which would say so), and
// an export's target keeps what it held.
TEST_P(ReadSignalTest, ASignalWhileRowsAreReadEndsTheReadAndTheProgram)
{
    const ReadRow row = GetParam();
    endOnSignals();
    SettingsStore::deleteSetting("Ombrix40", "Startup");
    if (row.host) {
        qputenv("OMBRIX_LOGON_AUTO", "1");
        qputenv("OMBRIX_LOGON_DSN", OdbcTestEnv::hostDsn().toUtf8());
        qputenv("OMBRIX_LOGON_USER", OdbcTestEnv::hostUser().toUtf8());
        qputenv("OMBRIX_LOGON_PASSWORD", OdbcTestEnv::hostPassword().toUtf8());
    } else {
        SaveStartupSetting("AS400Default", dsn());
        clickInLogon("cmdOK");
    }
    ScriptedUserPrompt prompt;
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("rows.XML"));
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // The signal while rows are read: once the grid has read its batches, or
    // once the window's thread has worked a while in the read.
    std::optional<ThreadCpu> reading;
    std::atomic<int> gridRows { 0 };
    SignalLater signal(row.signal, [&] {
        return row.read == Read::BatchesAtTheLastRow ? gridRows.load() > kBatchedRows
                                                     : reading->used() >= kReadUnderWay;
    });
    bool started = false;
    // The grid's rows once Fetch Remaining Records has come back.
    int rowsFetched = -1;
    const WhenFrameReady ready([&] {
        frmDocument *doc = firstEditor();
        doc->editor()->setText(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                              "WHERE x < %1) SELECT x, 'row' || x AS z FROM c")
                                   .arg(kManyRows));
        if (row.read != Read::OutputXmlRecordset) {
            doc->ExecuteCurrentStatement();
            DataWindow *window = firstDataWindow();
            if (!window) {
                ADD_FAILURE() << "no result window";
                QCoreApplication::exit(1);
                return;
            }
            started = true;
            reading.emplace();
            signal.arm();
            if (row.read == Read::FetchRest) {
                window->FetchRest();
                rowsFetched = window->grid()->rows();
                return;
            }
            // A user holding the key that goes to the last row: each arrival
            // there reads the next batch.
            auto *keyHeld = new QTimer(window);
            QObject::connect(keyHeld, &QTimer::timeout, window, [window, &gridRows] {
                omb::FlexGrid *grid = window->grid();
                gridRows = grid->rows();
                grid->setRow(grid->rows() - 1);
            });
            keyHeld->start(0);
        } else {
            prompt.chooseSave(target);
            QAction *item = doc->menuAction(QStringLiteral("mnuStatmentExportXML"));
            doc->statementCommands()->refreshAvailability();
            started = true;
            reading.emplace();
            signal.arm();
            item->trigger();
        }
    });
    // Kept in the log too: a program ended by its last resort says so there.
    ConsoleCapture capture;
    const int code = Main({ "Ombrix40", "1" }, programHooks());
    const std::string console = capture.finish();
    const bool sent = signal.disarm();
    ASSERT_TRUE(started);
    ASSERT_TRUE(sent) << "the rows were all read before the signal came";
    if (row.read == Read::BatchesAtTheLastRow) {
        EXPECT_GT(gridRows.load(), kBatchedRows) << "the batches were not read";
    }
    if (row.read == Read::FetchRest) {
        EXPECT_GT(rowsFetched, 0) << "Fetch Remaining Records did not come back";
        EXPECT_LT(rowsFetched, kManyRows) << "the read went on to the last row after the signal";
    }
    EXPECT_EQ(code, 128 + row.signal);
    EXPECT_NE(console.find(row.signal == SIGINT ? "Ombrix40: ended by SIGINT\n" : "Ombrix40: ended by SIGTERM\n"),
        std::string::npos)
        << console;
    EXPECT_EQ(console.find("without closing its windows"), std::string::npos) << console;
    EXPECT_EQ(MainFrame, nullptr);
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "old");
}

INSTANTIATE_TEST_SUITE_P(Reads, ReadSignalTest,
    ::testing::Values(ReadRow { "FetchRestOnSqlite", Read::FetchRest, false, SIGINT },
        ReadRow { "FetchRestOnTheHost", Read::FetchRest, true, SIGTERM },
        ReadRow { "BatchesAtTheLastRowOnSqlite", Read::BatchesAtTheLastRow, false, SIGTERM },
        ReadRow { "BatchesAtTheLastRowOnTheHost", Read::BatchesAtTheLastRow, true, SIGINT },
        ReadRow { "OutputXmlRecordsetOnSqlite", Read::OutputXmlRecordset, false, SIGTERM },
        ReadRow { "OutputXmlRecordsetOnTheHost", Read::OutputXmlRecordset, true, SIGINT }),
    [](const ::testing::TestParamInfo<ReadRow> &row) { return std::string(row.param.name); });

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
        ADD_FAILURE() << "the signal was sent long ago (the event limit) and the program still runs";
        QCoreApplication::exit(1);
    });
    const auto send = [row, &bound] {
        bound.start(std::chrono::milliseconds(eventwait::kLimit));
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
        stuck.start(std::chrono::milliseconds(eventwait::kLimit));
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
// cancelled and the program ends as it does in its event loop (a statement
// not cancelled would keep the window's thread until the last resort, which
// ends the process with its own words).
TEST_F(StartupTest, ASignalCancelsTheRunningStatementAndEndsTheProgram)
{
    endOnSignals();
    SettingsStore::deleteSetting("Ombrix40", "Startup");
    SaveStartupSetting("AS400Default", dsn());
    ScriptedUserPrompt prompt; // nothing is to be asked
    clickInLogon("cmdOK");

    std::mutex mutex;
    std::condition_variable changed;
    bool runStarts = false;
    bool ended = false;
    // Sends SIGINT once the long statement runs; a program that has not ended
    // long after (the event limit) fails the test at once rather than running
    // the statement out.
    std::thread sender([&] {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, eventwait::kLimit, [&] { return runStarts || ended; }) || ended)
            return;
        lock.unlock();
        if (!RunningStatements::waitUntilRunning(eventwait::kLimit)) {
            ADD_FAILURE() << "the statement never ran";
            return;
        }
        lock.lock();
        ::kill(::getpid(), SIGINT);
        if (!changed.wait_for(lock, eventwait::kLimit, [&] { return ended; })) {
            // The console's error stream is being captured: the report goes to the other one.
            std::fprintf(stdout, "FAILED: long after SIGINT the statement still runs and the program with it\n");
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
    // Kept in the log too: a program ended by its last resort says so there.
    ConsoleCapture capture;
    const int code = Main({ "Ombrix40", "1" }, programHooks());
    const std::string console = capture.finish();
    {
        const std::lock_guard lock(mutex);
        ended = true;
    }
    changed.notify_all();
    sender.join();
    EXPECT_EQ(code, 128 + SIGINT);
    EXPECT_NE(console.find("Ombrix40: ended by SIGINT\n"), std::string::npos) << console;
    EXPECT_EQ(console.find("without closing its windows"), std::string::npos) << console;
    EXPECT_EQ(MainFrame, nullptr);
    EXPECT_TRUE(prompt.questions().isEmpty());
}

// The way out on a signal frees what File > Exit Program frees: the query
// wizard, which keeps a page of its own outside the frame, with its windows.
TEST_F(StartupTest, ASignalFreesTheWindowsTheExitFrees)
{
    QueryWizardWindows::registerWindows(&registrations);
    endOnSignals();
    SettingsStore::deleteSetting("Ombrix40", "Startup");
    SaveStartupSetting("AS400Default", dsn());
    clickInLogon("cmdOK");
    ScriptedUserPrompt prompt;
    {
        OdbcExec exec(connectionString());
        ASSERT_TRUE(exec.exec("CREATE TABLE REGION (REGION_ID INTEGER PRIMARY KEY, NAME VARCHAR(20))"))
            << exec.lastError().toStdString();
    }
    const QSet<QWidget *> before = [] {
        const QList<QWidget *> list = QApplication::topLevelWidgets();
        return QSet<QWidget *>(list.begin(), list.end());
    }();
    QPointer<QObject> wizard;
    const auto button = [](const char *name) -> QPushButton * {
        for (QWidget *w : QApplication::allWidgets())
            if (w->objectName() == QLatin1String(name) && w->isVisible())
                if (auto *b = qobject_cast<QPushButton *>(w))
                    return b;
        return nullptr;
    };
    const WhenFrameReady ready([&] {
        Commands::run(CommandId::StartQueryWizard);
        wizard = MainFrame->IQW();
        // Add REGION, Add All, Generate SQL.
        whenModalOpens([](QWidget *w) {
            w->findChild<QLineEdit *>("txtTableName")->setText("REGION");
            w->findChild<QLineEdit *>("txtObjectName")->setText("REGION");
            w->findChild<QPushButton *>("cmdNext")->click();
        });
        for (const char *name : { "cmdAddTable", "cmdNext", "cmdAddAll", "cmdNext" }) {
            QApplication::processEvents();
            QPushButton *b = button(name);
            if (!b) {
                ADD_FAILURE() << "no " << name;
                break;
            }
            b->click();
        }
        std::raise(SIGTERM);
    });
    EXPECT_EQ(Main({ "Ombrix40", "1" }, programHooks()), 128 + SIGTERM);
    EXPECT_TRUE(wizard.isNull()) << "the wizard was left";
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_TRUE(before.contains(w)) << "a window was left: " << w->metaObject()->className() << " "
                                        << w->objectName().toStdString();
    EXPECT_TRUE(prompt.questions().isEmpty());
}

// A signal ends the program whatever its window's thread is doing: here a
// driver call that no cancel reaches (a statement of a connection the program
// does not know, as a driver that waits for good would be) keeps the thread
// from coming back, and the program ends all the same, soon after the signal,
// saying why, with the signal's status.
TEST_F(StartupTest, ASignalEndsTheProgramEvenWhenTheWindowsThreadNeverComesBack)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // A program the signal does not end fails here, at the event limit, not at the suite's time limit.
            std::thread([] {
                std::this_thread::sleep_for(eventwait::kLimit);
                std::_Exit(EXIT_FAILURE);
            }).detach();
            endOnSignals();
            SettingsStore::deleteSetting("Ombrix40", "Startup");
            SaveStartupSetting("AS400Default", dsn());
            clickInLogon("cmdOK");
            ScriptedUserPrompt prompt;
            const WhenFrameReady ready([&] {
                std::raise(SIGTERM);
                // A thousand million rows: the call lasts far longer than the test.
                OdbcExec stuck(connectionString());
                stuck.scalar(QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < "
                                            "1000000000) SELECT count(*) FROM c"));
                std::fprintf(stderr, "the call came back\n");
            });
            Main({ "Ombrix40", "1" }, programHooks());
            std::exit(0);
        },
        ::testing::ExitedWithCode(128 + SIGTERM),
        "Ombrix40: ended by SIGTERM, without closing its windows: the window's thread did not come back");
}
