#include "DatabaseConnection.h"
#include "HostOdbcTest.h"
#include "ModalHelpers.h"
#include "Ombrix40MainMod.h"
#include "OdbcExec.h"
#include "SettingsStore.h"
#include "SharedCommands.h"
#include "SqliteOdbcTest.h"
#include "StartupSettings.h"
#include "frmMain.h"
#include "frmODBCLogon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <type_traits>

using namespace Ombrix40MainMod;

namespace {

QStringList g_messages;
void recordMessage(const QString &text)
{
    g_messages << text;
}

void resetConnectionState()
{
    SettingsStore::deleteSetting("Ombrix40", "Startup");
    g_messages.clear();
    setMessageSink(&recordMessage);
    if (!OdbcEnvironment) {
        OdbcEnvironment = std::make_shared<odbcenv>();
        OdbcEnvironment->Sql_Init();
    }
    ServerName.clear();
    DbmsVersion.clear();
    HostJobString.clear();
    CatalogSeparator.clear();
}

// A frame to write the status into, around a connect in the given mode.
template <typename Source> class ConnectTest : public Source
{
protected:
    void SetUp() override
    {
        Source::SetUp();
        if (this->IsSkipped() || this->HasFailure())
            return;
        resetConnectionState();
        AS400SpecificMode = std::is_same_v<Source, HostOdbcTest>;
        frame = new frmMain;
        MainFrame = frame;
    }
    void TearDown() override
    {
        if (MainConnection && MainConnection->State())
            MainConnection->Close();
        delete frame;
        MainFrame = nullptr;
        AS400SpecificMode = false;
        Source::TearDown();
    }
    frmMain *frame = nullptr;
};

using ConnectSqliteTest = ConnectTest<SqliteOdbcTest>;
using ConnectHostTest = ConnectTest<HostOdbcTest>;

} // namespace

TEST_F(ConnectSqliteTest, GenericModeConnectsBothConnectionsAndWritesTheStatus)
{
    LogonDsn = dsn();
    LogonUser = "";
    LogonPassword = "";
    ConnectString = "DSN=" + dsn() + ";UID=;PWD=;";
    ASSERT_TRUE(ConnectToDatabase()) << g_messages.join("\n").toStdString();
    EXPECT_EQ(MainConnection->State(), 1);
    EXPECT_EQ(MainConnection->IsolationLevel(), 256); // the default "AC"
    EXPECT_EQ(CatalogSeparator, ".");
    EXPECT_TRUE(frame->statusText().startsWith("Logged into: ")) << frame->statusText().toStdString();
    EXPECT_TRUE(frame->statusText().contains("  Version: "));
    EXPECT_FALSE(frame->statusText().contains("OS/400"));
    ASSERT_TRUE(MainOdbcConnection);
    EXPECT_TRUE(MainOdbcConnection->OK());

    // Commit and rollback run on the main connection; a recycle reconnects with the kept data.
    SharedCommands::CommitWork();
    EXPECT_TRUE(RecycleConnection());
    EXPECT_EQ(MainConnection->State(), 1);
}

TEST_F(ConnectSqliteTest, StoredIsolationLevelsReachTheConnection)
{
    LogonDsn = dsn();
    ConnectString = "DSN=" + dsn() + ";";
    const struct { const char *code; long expected; } cases[] = {{"RS", 4096}, {"RR", 65536}, {"CS", 4096}};
    for (const auto &c : cases) {
        SaveStartupSetting("IsolationLevel", c.code);
        ASSERT_TRUE(ConnectToDatabase());
        EXPECT_EQ(MainConnection->IsolationLevel(), c.expected) << c.code;
    }
    // An unknown code sets no level and the connect still succeeds.
    SaveStartupSetting("IsolationLevel", "XX");
    EXPECT_TRUE(ConnectToDatabase());
}

TEST_F(ConnectSqliteTest, AMissingDataSourceShowsTheProviderMessage)
{
    ConnectString = "DSN=NoSuchDataSourceAnywhere;UID=a;PWD=b;";
    EXPECT_FALSE(ConnectToDatabase());
    ASSERT_EQ(g_messages.size(), 1);
    EXPECT_FALSE(g_messages[0].isEmpty());
    EXPECT_EQ(MainConnection->State(), 0);
}

TEST_F(ConnectSqliteTest, LogonDialogListsSourcesAndConnectsWithStoredDefaults)
{
    SaveStartupSetting("AS400Default", dsn());
    SaveStartupSetting("AS400DefaultU", "SOMEONE");
    frmODBCLogon logon;
    auto *list = logon.findChild<QComboBox *>("cboDSNList");
    ASSERT_NE(list, nullptr);
    EXPECT_GE(list->findText(dsn()), 0);
    EXPECT_EQ(list->currentText(), dsn());
    EXPECT_EQ(logon.findChild<QLineEdit *>("txtUID")->text(), "SOMEONE");
    EXPECT_TRUE(logon.findChild<QCheckBox *>("cbAutoCommit")->isChecked());
    EXPECT_EQ(logon.findChild<QLineEdit *>("txtQueryTimeLimit")->text(), "*Nomax");

    logon.findChild<QLineEdit *>("txtUID")->setText("  me ");
    logon.findChild<QLineEdit *>("txtPWD")->setText("se;cret");
    logon.findChild<QLineEdit *>("txtQueryTimeLimit")->setText("120");
    QTest::mouseClick(logon.findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
    EXPECT_TRUE(logon.LoginSuccess) << g_messages.join("\n").toStdString();
    EXPECT_EQ(LogonUser, "  me ");
    EXPECT_EQ(ConnectString, "DSN=" + dsn() + ";UID={  me };PWD={se;cret};");
    EXPECT_EQ(GetStartupSetting("AS400DefaultU", ""), "ME");
    EXPECT_EQ(GetStartupSetting("QueryTimeLimit", 0), "120");
    EXPECT_EQ(QueryTimeLimitSecs, 120);
}

TEST_F(ConnectSqliteTest, BeforeTheFirstLogonTheLauncherNamesTheSource)
{
    qputenv("OMBRIX_LOGON_DSN", dsn().toUtf8());
    {
        frmODBCLogon logon;
        EXPECT_EQ(logon.findChild<QComboBox *>("cboDSNList")->currentText(), dsn());
    }
    // A source the user logged on to before wins.
    SaveStartupSetting("AS400Default", "NoSuchSourceAnyMore");
    qputenv("OMBRIX_LOGON_DSN", "NoSuchSourceEither");
    {
        frmODBCLogon logon;
        EXPECT_EQ(logon.findChild<QComboBox *>("cboDSNList")->currentIndex(), 0); // the first, sorted
    }
    qunsetenv("OMBRIX_LOGON_DSN");
}

TEST_F(ConnectSqliteTest, AFailedLogonKeepsTheDialogOpen)
{
    int attempts = 0;
    frmODBCLogon::setConnector([&] {
        ++attempts;
        return false;
    });
    frmODBCLogon logon;
    logon.show();
    logon.findChild<QLineEdit *>("txtPWD")->setText("wrong");
    QTest::mouseClick(logon.findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
    EXPECT_EQ(attempts, 1);
    EXPECT_FALSE(logon.LoginSuccess);
    EXPECT_TRUE(logon.isVisible());
    EXPECT_EQ(logon.findChild<QLineEdit *>("txtPWD")->text(), "wrong");
    EXPECT_EQ(GetStartupSetting("AS400Default", "unchanged"), "unchanged");
    QTest::mouseClick(logon.findChild<QPushButton *>("cmdCancel"), Qt::LeftButton);
    EXPECT_FALSE(logon.isVisible());
    EXPECT_FALSE(logon.LoginSuccess);
    frmODBCLogon::setConnector(nullptr);
}

TEST_F(ConnectHostTest, As400ModeReadsTheJobIdentityAndWritesTheHostStatus)
{
    LogonDsn = dsn();
    LogonUser = user();
    LogonPassword = password();
    ConnectString = connectionString() + ";";
    SaveStartupSetting("IsolationLevel", "RS");
    SaveStartupSetting("QueryTimeLimit", 30);
    ASSERT_TRUE(ConnectToDatabase()) << g_messages.join("\n").toStdString();
    EXPECT_EQ(HostJobString.size(), 26) << HostJobString.toStdString();
    EXPECT_EQ(HostJobNumber.size(), 6);
    EXPECT_EQ(QueryTimeLimitSecs, 30);
    const QString status = frame->statusText();
    EXPECT_TRUE(status.startsWith("Logged into: ")) << status.toStdString();
    EXPECT_TRUE(status.contains("  OS/400 Version: "));
    EXPECT_TRUE(status.endsWith("  Jobinfo: " + HostJobString)) << status.toStdString();
    EXPECT_EQ(MainConnection->IsolationLevel(), 4096);

    // A wrong password: the provider's message, and no connection.
    ConnectString = "DSN=" + dsn() + ";UID=" + user() + ";PWD=wrong-password;";
    g_messages.clear();
    EXPECT_FALSE(ConnectToDatabase());
    ASSERT_EQ(g_messages.size(), 1);
    EXPECT_TRUE(g_messages[0].contains("password", Qt::CaseInsensitive)) << g_messages[0].toStdString();
}

TEST_F(ConnectSqliteTest, LoggedOnFrameScreenshot)
{
    LogonDsn = dsn();
    ConnectString = "DSN=" + dsn() + ";";
    ASSERT_TRUE(ConnectToDatabase());
    frame->resize(900, 600);
    frame->show();
    QTest::qWait(20);
    const QImage shot = frame->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString dir = QDir::currentPath() + "/artifacts";
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + "/logged-on-frame.png"));
}
