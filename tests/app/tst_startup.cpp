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
#include <ombRuntime/SettingsStore.h>
#include <ombRuntime/StartupSettings.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <ombODBC400/odbcmodules.h>

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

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
