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
#include <ombRuntime/SettingsStore.h>
#include <ombRuntime/StartupSettings.h>

#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <ombODBC400/odbcmodules.h>

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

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
    // Polled rather than timed: a logon on a loaded machine (or under the
    // sanitizers) may take longer than any fixed wait, and a frame nobody closes
    // would keep the program running.
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const bool ready = MainFrame && MainFrame->isVisible() && !MainFrame->mdiArea()->subWindowList().isEmpty();
        if (!ready && waited.elapsed() < 60000)
            return;
        poll.stop();
        if (!ready) {
            ADD_FAILURE() << "the frame did not open with its editor";
            if (MainFrame)
                MainFrame->close();
            else
                QCoreApplication::exit(1);
            return;
        }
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
    poll.start();
    EXPECT_EQ(Main({ "Ombrix40", "1" }, programHooks()), 0);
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
    const auto send = [row] {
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
    QTimer poll;
    QElapsedTimer waited;
    if (row.inLogon) {
        whenModalOpens([send](QWidget *) { send(); });
    } else {
        clickInLogon("cmdOK");
        waited.start();
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            const bool ready = MainFrame && !MainFrame->mdiArea()->subWindowList().isEmpty();
            if (!ready && waited.elapsed() < 60000)
                return;
            poll.stop();
            if (!ready) {
                ADD_FAILURE() << "the frame did not open with its editor";
                QCoreApplication::exit(1);
                return;
            }
            frame = MainFrame;
            // Unsaved work, which a close would ask about.
            for (QMdiSubWindow *s : MainFrame->mdiArea()->subWindowList())
                if (auto *doc = qobject_cast<frmDocument *>(s->widget()))
                    doc->editor()->setText(QStringLiteral("SELECT 1"));
            send();
        });
        poll.start();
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
