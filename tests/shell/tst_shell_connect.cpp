/*
 * Exercises logging on from the shell, against a SQLite ODBC source in generic mode and a host
 * source in AS/400 mode. It covers ConnectToDatabase with the logon the session holds, the status
 * text it writes to the main frame, the isolation level and autocommit taken from the stored
 * IsolationLevel setting, the Commit and Rollback commands, the frmODBCLogon dialog and its
 * environment-driven path, and the messages of failed logons. ConnectTest wraps either source
 * fixture: it clears the stored settings and ODBC state, picks the mode from the source type and
 * installs a fresh frmMain as MainFrame. Every expected message needs an answer queued on the
 * prompt.
 */
#include "DatabaseConnection.h"
#include "ErrDisplay.h"
#include "EventWait.h"
#include "HostOdbcTest.h"
#include "IHostJobLog.h"
#include "LogonFailure.h"
#include "ModalHelpers.h"
#include "OdbcExec.h"
#include "Ombrix40MainMod.h"
#include "PostedEvents.h"
#include "ScopedSession.h"
#include "ScriptedUserPrompt.h"
#include "SqliteOdbcTest.h"
#include "frmMain.h"
#include "frmODBCLogon.h"
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcenv.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/Commands.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/SettingsStore.h>
#include <ombRuntime/StartupSettings.h>
#include <ombRuntime/Windows.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>
#include <type_traits>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Ombrix40MainMod;

namespace {

// Gives the session a clean slate. The Startup settings section is deleted so defaults stored by
// earlier tests cannot reach this connect. A new environment, initialised with Sql_Init, is
// installed with a null connection.
void resetConnectionState(Session &session)
{
    SettingsStore::deleteSetting("Ombrix40", "Startup");
    auto environment = std::make_shared<odbcenv>();
    environment->Sql_Init();
    session.setOdbcConnection(environment, nullptr);
    // Empty, so that a connect must fill it.
    session.setCatalogSeparator(QString());
}

// A frame to write the status into, around a connect in the given mode.
template <typename Source> class ConnectTest : public Source
{
protected:
    // Returns early when the base fixture skipped or already failed, because the session may then
    // be unusable.
    void SetUp() override
    {
        Source::SetUp();
        if (this->IsSkipped() || this->HasFailure())
            return;
        resetConnectionState(*session);
        // Decided at compile time: only the host fixture runs in AS/400 mode.
        session->setAS400SpecificMode(std::is_same_v<Source, HostOdbcTest>);
        frame = new frmMain;
        // The frame is also published as MainFrame, which is where the connect writes the status
        // that statusText() reads.
        MainFrame = frame;
    }
    // Closes the main connection only when State() shows it open, disconnects the ODBC connection,
    // then deletes the frame. MainFrame is cleared so no later code sees a deleted frame.
    void TearDown() override
    {
        if (const AdoConnectionPtr main = session->MainConnection(); main && main->State())
            main->Close();
        if (session->MainOdbcConnection())
            session->MainOdbcConnection()->Disconnect();
        delete frame;
        MainFrame = nullptr;
        Source::TearDown();
    }
    // What the logon dialog would have kept.
    void logon(const QString &dsn, const QString &user, const QString &password, const QString &connectString)
    {
        // The logon record takes the connect string first, then the source, user and password,
        // which is not the order of this method's parameters.
        session->setLogon({ connectString, dsn, user, password });
    }
    AdoConnectionPtr main() { return session->MainConnection(); }

    ScopedSession session;
    frmMain *frame = nullptr;
    // Answers the messages the connect shows; an unexpected one fails the test.
    ScriptedUserPrompt prompt;
    // What the test registers goes with it.
    QObject registrations;
};

using ConnectSqliteTest = ConnectTest<SqliteOdbcTest>;
using ConnectHostTest = ConnectTest<HostOdbcTest>;

} // namespace

TEST_F(ConnectSqliteTest, GenericModeConnectsBothConnectionsAndWritesTheStatus)
{
    logon(dsn(), "", "", "DSN=" + dsn() + ";UID=;PWD=;");
    ASSERT_TRUE(ConnectToDatabase());
    // State() 1 means open; the tests below compare against 0 for closed.
    EXPECT_EQ(main()->State(), 1);
    EXPECT_EQ(main()->IsolationLevel(), 256); // the default "AC"
    // resetConnectionState emptied the separator, so this "." was filled in by the connect.
    EXPECT_EQ(session->CatalogSeparator(), ".");
    EXPECT_TRUE(frame->statusText().startsWith("Logged into: ")) << frame->statusText().toStdString();
    EXPECT_TRUE(frame->statusText().contains("  Version: "));
    EXPECT_FALSE(frame->statusText().contains("OS/400"));
    ASSERT_TRUE(session->MainOdbcConnection());
    EXPECT_TRUE(session->MainOdbcConnection()->OK());

    // Commit and rollback run on the main connection; a recycle reconnects with the kept data.
    registerConnectionCommands(&registrations);
    // Unloaded so exists() afterwards reflects only the two commands.
    ErrDisplay::unload();
    main()->Execute("create table kept (n integer)");
    const struct
    {
        CommandId command;
        int rowsAfter;
    } cases[] = { { CommandId::CommitWork, 1 }, { CommandId::RollbackWork, 1 } };
    for (const auto &c : cases) {
        main()->Execute("begin");
        main()->Execute("insert into kept values (1)");
        Commands::run(c.command);
        EXPECT_FALSE(ErrDisplay::exists());
        EXPECT_EQ(main()->Execute("select count(*) from kept")->Fields().Item(0).Value().toInt(), c.rowsAfter);
    }
    // With autocommit on and no transaction begun both have nothing to end,
    // and say nothing ("cannot commit - no transaction is active" is no failure).
    for (CommandId command : { CommandId::CommitWork, CommandId::RollbackWork, CommandId::CommitWork }) {
        Commands::run(command);
        EXPECT_FALSE(ErrDisplay::exists());
    }
    // Reconnects from the logon kept in the session, with no dialog.
    EXPECT_TRUE(RecycleConnection());
    EXPECT_EQ(main()->State(), 1);
}

TEST_F(ConnectSqliteTest, StoredIsolationLevelsReachTheConnection)
{
    logon(dsn(), "", "", "DSN=" + dsn() + ";");
    const struct
    {
        const char *code;
        long expected;
    } cases[] = { { "RS", 4096 }, { "RR", 65536 }, { "CS", 4096 } };
    for (const auto &c : cases) {
        // Each connect reads the setting anew, so the level follows the last code saved.
        SaveStartupSetting("IsolationLevel", c.code);
        ASSERT_TRUE(ConnectToDatabase());
        EXPECT_EQ(main()->IsolationLevel(), c.expected) << c.code;
    }
    // An unknown code sets no level and the connect still succeeds.
    SaveStartupSetting("IsolationLevel", "XX");
    // Only success is checked; the level left by "XX" is not.
    EXPECT_TRUE(ConnectToDatabase());
}

namespace {
// Runs an insert on the main connection, then Commit or Rollback from the menu;
// returns the rows the table holds afterwards.
// With autocommit on, the unit of work is one the user began by statement.
int rowsAfter(const AdoConnectionPtr &main, const QString &table, CommandId command, const QString &begin = QString())
{
    // With a `begin`, the delete runs inside a unit of work the user began, so the CommitWork
    // below has something to end.
    if (!begin.isEmpty())
        main->Execute(begin);
    main->Execute("delete from " + table);
    // Commits the delete first, so a later Rollback cannot bring back rows from earlier calls. The
    // table therefore holds exactly the one insert before `command`: Commit gives 1 and Rollback
    // gives 0.
    Commands::run(CommandId::CommitWork);
    // Begins a second unit of work for the insert, since the commit above ended the first.
    if (!begin.isEmpty())
        main->Execute(begin);
    main->Execute("insert into " + table + " values (1)");
    Commands::run(command);
    return main->Execute("select count(*) from " + table)->Fields().Item(0).Value().toInt();
}
} // namespace

TEST_F(ConnectSqliteTest, AutocommitClearedMakesCommitAndRollbackMeanWhatTheySay)
{
    logon(dsn(), "", "", "DSN=" + dsn() + ";");
    registerConnectionCommands(&registrations);
    ErrDisplay::unload();
    const struct
    {
        const char *level;
        bool autoCommit;
        const char *begin;
    } cases[] = { { "AC", true, "begin" }, { "CS", false, "" }, { "RR", false, "" } };
    for (const auto &c : cases) {
        SaveStartupSetting("IsolationLevel", c.level);
        ASSERT_TRUE(ConnectToDatabase()) << c.level;
        EXPECT_EQ(main()->AutoCommit(), c.autoCommit) << c.level;
        main()->Execute("create table if not exists work (n integer)");
        EXPECT_EQ(rowsAfter(main(), "work", CommandId::CommitWork, c.begin), 1) << c.level;
        EXPECT_EQ(rowsAfter(main(), "work", CommandId::RollbackWork, c.begin), 0) << c.level;
        // On failure, the message includes the error window's description.
        EXPECT_FALSE(ErrDisplay::exists())
            << c.level << " "
            << ErrDisplay::instance()->findChild<QPlainTextEdit *>("Description")->toPlainText().toStdString();
        ErrDisplay::unload();
    }
    // Uncommitted work does not keep the connection from closing: it is rolled back.
    main()->Execute("insert into work values (2)");
    // Closing with the row still uncommitted must succeed and leave the connection closed.
    main()->Close();
    EXPECT_EQ(main()->State(), 0);
}

TEST_F(ConnectSqliteTest, OptionsInGenericModeSetTheLevelThroughTheConnectionWithoutAnError)
{
    logon(dsn(), "", "", "DSN=" + dsn() + ";");
    ASSERT_TRUE(ConnectToDatabase());
    registerConnectionCommands(&registrations);
    ErrDisplay::unload();
    frame->show();
    Commands::run(CommandId::ShowOptions);
    auto *options = frame->findChild<QDialog *>("frmOptions");
    ASSERT_NE(options, nullptr);
    // The options are changed as a user would: autocommit cleared, the rbIsolationLevel_1 choice
    // selected, then Command1 clicked.
    options->findChild<QCheckBox *>("cbAutoCommit")->setChecked(false);
    options->findChild<QRadioButton *>("rbIsolationLevel_1")->setChecked(true);
    QTest::mouseClick(options->findChild<QPushButton *>("Command1"), Qt::LeftButton);
    QCoreApplication::processEvents();
    // A window that exists but stays hidden passes; only a visible error fails the test.
    EXPECT_FALSE(ErrDisplay::exists() && ErrDisplay::instance()->isVisible())
        << ErrDisplay::instance()->findChild<QPlainTextEdit *>("Description")->toPlainText().toStdString();
    EXPECT_EQ(main()->IsolationLevel(), 4096);
    EXPECT_FALSE(main()->AutoCommit());
    // The choice above is stored as "CS", and the connection level matches that of CS in the test
    // above.
    EXPECT_EQ(GetStartupSetting("IsolationLevel", ""), "CS");
}

TEST_F(ConnectSqliteTest, TheErrorWindowBelongsToTheFrameNotToTheClosingDialog)
{
    ErrDisplay::unload();
    frame->show();
    // The dialog deletes itself on close and is made the active window when ErrDisp runs, which is
    // the case where the window could take the wrong parent.
    auto *dialog = new QDialog(frame);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->activateWindow();
    QApplication::setActiveWindow(dialog);
    ErrDisplay::ErrDisp("Options", "a report", QVariant(), QVariant());
    dialog->close();
    // Forces the deferred delete now, so a window parented to the dialog would already be gone
    // before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(ErrDisplay::exists());
    EXPECT_EQ(ErrDisplay::instance()->parentWidget(), frame);
    EXPECT_TRUE(ErrDisplay::instance()->isVisible());
    ErrDisplay::unload();
}

TEST_F(ConnectSqliteTest, AMissingDataSourceShowsTheProviderMessage)
{
    // No source name is passed apart from the one in the connect string; the failure text must
    // still name it.
    logon("", "", "", "DSN=NoSuchDataSourceAnywhere;UID=a;PWD=b;");
    // One Ok for the single warning the failed connect shows.
    prompt.answer(UserPrompt::Ok);
    EXPECT_FALSE(ConnectToDatabase());
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_FALSE(prompt.questions().at(0).text.isEmpty());
    EXPECT_EQ(prompt.questions().at(0).title, programTitle());
    EXPECT_EQ(main()->State(), 0);
    // A warning: a plain sentence, then the driver manager's own text.
    const UserPrompt::Question q = prompt.questions().at(0);
    EXPECT_EQ(q.icon, UserPrompt::Icon::Warning);
    EXPECT_TRUE(q.text.startsWith("The data source \"NoSuchDataSourceAnywhere\" is not defined.\n\n"))
        << q.text.toStdString();
    EXPECT_TRUE(q.text.contains("Data source name not found", Qt::CaseInsensitive)) << q.text.toStdString();
}

TEST_F(ConnectSqliteTest, ADatabaseFileThatCannotBeOpenedIsSaidPlainly)
{
    // A folder path that cannot exist, so the driver cannot create or open the file.
    logon("", "", "", "Driver=SQLite3;Database=/no/such/folder/anywhere/x.db;");
    prompt.answer(UserPrompt::Ok);
    EXPECT_FALSE(ConnectToDatabase());
    ASSERT_EQ(prompt.questions().size(), 1);
    const UserPrompt::Question q = prompt.questions().at(0);
    EXPECT_EQ(q.icon, UserPrompt::Icon::Warning);
    EXPECT_TRUE(q.text.startsWith("The database file could not be opened.\n\n")) << q.text.toStdString();
}

TEST_F(ConnectSqliteTest, WithNoDataSourceTheLogonDialogSaysHowToAddOne)
{
    QTemporaryDir empty;
    const QByteArray userIni = qgetenv("ODBCINI");
    const QByteArray systemDir = qgetenv("ODBCSYSINI");
    // Each temporary QFile creates an empty file and closes it on destruction. With these as the
    // user and system configuration, the driver manager lists no sources.
    QFile(empty.filePath("odbc.ini")).open(QIODevice::WriteOnly);
    QFile(empty.filePath("odbcinst.ini")).open(QIODevice::WriteOnly);
    // ODBCINI names the user file and ODBCSYSINI the folder of the system files.
    qputenv("ODBCINI", empty.filePath("odbc.ini").toLocal8Bit());
    qputenv("ODBCSYSINI", empty.path().toLocal8Bit());
    {
        frmODBCLogon dialog;
        dialog.show();
        EXPECT_EQ(dialog.findChild<QComboBox *>("cboDSNList")->count(), 0);
        auto *hint = dialog.findChild<QLabel *>("lblNoDataSource");
        ASSERT_NE(hint, nullptr);
        EXPECT_TRUE(hint->isVisible());
        EXPECT_TRUE(hint->text().contains("~/.odbc.ini"));
        EXPECT_TRUE(hint->text().contains("Driver=SQLite3"));
    }
    qputenv("ODBCINI", userIni);
    qputenv("ODBCSYSINI", systemDir);
    frmODBCLogon dialog;
    dialog.show();
    ASSERT_GT(dialog.findChild<QComboBox *>("cboDSNList")->count(), 0);
    EXPECT_FALSE(dialog.findChild<QLabel *>("lblNoDataSource")->isVisible());
}

TEST_F(ConnectSqliteTest, LogonDialogListsSourcesAndConnectsWithStoredDefaults)
{
    // Stored defaults from an earlier logon: the dialog must preselect this source and user.
    SaveStartupSetting("AS400Default", dsn());
    SaveStartupSetting("AS400DefaultU", "SOMEONE");
    frmODBCLogon logon;
    auto *list = logon.findChild<QComboBox *>("cboDSNList");
    ASSERT_NE(list, nullptr);
    EXPECT_GE(list->findText(dsn()), 0);
    EXPECT_EQ(list->currentText(), dsn());
    EXPECT_EQ(logon.findChild<QLineEdit *>("txtUID")->text(), "SOMEONE");
    EXPECT_TRUE(logon.findChild<QCheckBox *>("cbAutoCommit")->isChecked());
    // "*Nomax" is what the dialog shows for the time limit when none is stored.
    EXPECT_EQ(logon.findChild<QLineEdit *>("txtQueryTimeLimit")->text(), "*Nomax");

    // Spaces around the user and a ';' in the password test how the connect string is built.
    logon.findChild<QLineEdit *>("txtUID")->setText("  me ");
    logon.findChild<QLineEdit *>("txtPWD")->setText("se;cret");
    logon.findChild<QLineEdit *>("txtQueryTimeLimit")->setText("120");
    QTest::mouseClick(logon.findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
    EXPECT_TRUE(logon.LoginSuccess);
    EXPECT_EQ(session->logon().LogonUser, "  me ");
    // Values go in braces, so the spaces and the ';' reach the driver as typed instead of ending
    // the attribute.
    EXPECT_EQ(session->logon().ConnectString, "DSN=" + dsn() + ";UID={  me };PWD={se;cret};");
    // Only a host's profiles are kept in capitals.
    EXPECT_EQ(GetStartupSetting("AS400DefaultU", ""), "me");
    EXPECT_EQ(GetStartupSetting("QueryTimeLimit", 0), "120");
    EXPECT_EQ(session->options().QueryTimeLimitSecs, 120);
}

TEST_F(ConnectSqliteTest, AutocommitClearedAtLogonHoldsWorkUntilCommit)
{
    SaveStartupSetting("AS400Default", dsn());
    // AC would keep autocommit on; clearing the box must replace it.
    SaveStartupSetting("IsolationLevel", "AC");
    registerConnectionCommands(&registrations);
    ErrDisplay::unload();
    frmODBCLogon logon;
    logon.findChild<QCheckBox *>("cbAutoCommit")->setChecked(false);
    QTest::mouseClick(logon.findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
    ASSERT_TRUE(logon.LoginSuccess);
    // Clearing autocommit turns the stored AC into CS.
    EXPECT_EQ(GetStartupSetting("IsolationLevel", ""), "CS");
    EXPECT_FALSE(main()->AutoCommit());
    main()->Execute("create table if not exists held (n integer)");
    // Rollback first: with autocommit off, the insert is undone (0), then Commit keeps it (1).
    EXPECT_EQ(rowsAfter(main(), "held", CommandId::RollbackWork), 0);
    EXPECT_EQ(rowsAfter(main(), "held", CommandId::CommitWork), 1);
    EXPECT_FALSE(ErrDisplay::exists());
    // A level the options chose stays when the box stays cleared.
    SaveStartupSetting("IsolationLevel", "RR");
    frmODBCLogon again;
    // The dialog shows the box cleared because the stored level is not AC.
    EXPECT_FALSE(again.findChild<QCheckBox *>("cbAutoCommit")->isChecked());
    QTest::mouseClick(again.findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
    // RR is kept instead of being replaced by CS as AC was.
    EXPECT_EQ(GetStartupSetting("IsolationLevel", ""), "RR");
}

TEST_F(ConnectSqliteTest, BeforeTheFirstLogonTheLauncherNamesTheSource)
{
    // Only the environment names a source here, since the reset removed every stored default.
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
        // Neither the stored name nor the environment's name is listed, so the list falls back to
        // its first entry.
        EXPECT_EQ(logon.findChild<QComboBox *>("cboDSNList")->currentIndex(), 0); // the first, sorted
    }
    qunsetenv("OMBRIX_LOGON_DSN");
}

TEST_F(ConnectSqliteTest, AHeadlessDemoLogsOnFromTheEnvironment)
{
    qunsetenv("OMBRIX_LOGON_AUTO");
    qputenv("OMBRIX_LOGON_DSN", dsn().toUtf8());
    // The variables are ignored unless OMBRIX_LOGON_AUTO is set: it returns false and nothing
    // connects.
    EXPECT_FALSE(frmODBCLogon::logOnFromEnvironment()); // not asked for: the dialog runs
    EXPECT_FALSE(main() && main()->State());
    qputenv("OMBRIX_LOGON_AUTO", "1");
    qputenv("OMBRIX_LOGON_USER", "demo");
    EXPECT_TRUE(frmODBCLogon::logOnFromEnvironment());
    EXPECT_EQ(main()->State(), 1);
    EXPECT_EQ(session->logon().LogonDsn, dsn());
    EXPECT_EQ(session->logon().LogonUser, "demo"); // as typed outside AS/400 mode
    EXPECT_EQ(GetStartupSetting("AS400Default", ""), dsn());
    // A source that does not exist: the failure is shown, and the dialog comes next.
    qputenv("OMBRIX_LOGON_DSN", "NoSuchSource");
    prompt.answer(UserPrompt::Ok);
    // The failure shows one message and returns false, so the caller goes on to the dialog.
    EXPECT_FALSE(frmODBCLogon::logOnFromEnvironment());
    EXPECT_EQ(prompt.questions().size(), 1);
    for (const char *name : { "OMBRIX_LOGON_AUTO", "OMBRIX_LOGON_DSN", "OMBRIX_LOGON_USER" })
        qunsetenv(name);
}

TEST_F(ConnectSqliteTest, AFailedLogonKeepsTheDialogOpen)
{
    int attempts = 0;
    // Replaces the real connect with a stub that counts calls and always fails, so no driver is
    // involved.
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
    // A failed logon stores no default source; the fallback "unchanged" proves the key is absent.
    EXPECT_EQ(GetStartupSetting("AS400Default", "unchanged"), "unchanged");
    QTest::mouseClick(logon.findChild<QPushButton *>("cmdCancel"), Qt::LeftButton);
    EXPECT_FALSE(logon.isVisible());
    EXPECT_FALSE(logon.LoginSuccess);
    // Restores the real connector so later tests connect for real.
    frmODBCLogon::setConnector(nullptr);
}

// The job log mirror lives in the local work database; without it the job log
// cannot be made.
struct MissingWorkDatabase
{
    explicit MissingWorkDatabase(QObject *owner)
    {
        // The job log service is registered under `owner`, so it goes away with the fixture's
        // registrations object. Asking for it always throws, which simulates the missing database.
        Windows::registerService<IHostJobLog>(
            []() -> std::unique_ptr<IHostJobLog> {
                throw OmbError(3709, "Ombrix40", "The local work database is not open.");
            },
            owner);
    }
};

TEST_F(ConnectSqliteTest, WithoutTheLocalWorkDatabaseTheLogonGoesOn)
{
    MissingWorkDatabase missing(&registrations);
    logon(dsn(), "", "", "DSN=" + dsn() + ";");
    EXPECT_TRUE(ConnectToDatabase());
    EXPECT_EQ(main()->State(), 1);
    EXPECT_TRUE(frame->statusText().startsWith("Logged into: "));
}

TEST_F(ConnectHostTest, WithoutTheLocalWorkDatabaseTheLogonGoesOnAndTheViewerSaysWhy)
{
    MissingWorkDatabase missing(&registrations);
    // With no local connection either, only the throwing factory can answer.
    session->setLocalConnection(nullptr);
    logon(dsn(), user(), password(), connectionString() + ";");
    ASSERT_TRUE(ConnectToDatabase());
    EXPECT_EQ(main()->State(), 1);
    // The host job identity is still read, so the logon went on past the failed job log.
    EXPECT_FALSE(session->job().HostJobNumber.isEmpty());
    prompt.answer(UserPrompt::Ok);
    // The viewer turns the thrown error into one message, whose text carries the OmbError's
    // description.
    frame->JoblogViewer();
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_TRUE(prompt.questions().at(0).text.startsWith("Job log viewer not available"));
    EXPECT_TRUE(prompt.questions().at(0).text.contains("local work database"));
}

TEST_F(ConnectHostTest, AUserTypedInLowerCaseLogsOnAsTheHostProfile)
{
    SaveStartupSetting("AS400Default", dsn());
    frmODBCLogon logon;
    // Lower case with spaces around it, to test trimming and upper-casing on the host.
    logon.findChild<QLineEdit *>("txtUID")->setText(" " + user().toLower() + " ");
    logon.findChild<QLineEdit *>("txtPWD")->setText(password());
    QTest::mouseClick(logon.findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
    EXPECT_TRUE(logon.LoginSuccess);
    EXPECT_EQ(session->logon().LogonUser, user().toUpper());
    EXPECT_EQ(GetStartupSetting("AS400DefaultU", ""), user().toUpper());
}

// A login role of the stand-in's PostgreSQL named in lower case, made by its
// superuser (through the socket, as the user who started it) and dropped again.
class LowerCaseRole
{
public:
    // The name is unique per process, and the password is 32 hex digits (Id128), so it fits in the
    // SQL quotes with no escaping.
    LowerCaseRole()
        : name(QStringLiteral("ombshop%1").arg(QCoreApplication::applicationPid()))
        , password(QUuid::createUuid().toString(QUuid::Id128))
    {
        // Drops any role a crashed earlier run with the same process id left behind.
        drop();
        m_created = superuser(QStringLiteral("create role %1 login password '%2'").arg(name, password));
    }
    ~LowerCaseRole() { drop(); }
    bool created() const { return m_created; }
    QString error() const { return m_error; }

    const QString name;
    const QString password;

private:
    // May fail, since the role often does not exist yet; the failure is ignored and records no
    // error.
    void drop() { superuser(QStringLiteral("drop owned by %1; drop role %1").arg(name), true); }
    // Runs a statement as the postgres superuser through the socket folder. PGPASSWORD is removed
    // so no password from the environment is sent. -w never prompts, -X skips any startup file,
    // and ON_ERROR_STOP makes a failing statement end psql with a nonzero exit code.
    bool superuser(const QString &sql, bool mayFail = false)
    {
        QProcess psql;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("PGPASSWORD"));
        psql.setProcessEnvironment(env);
        psql.start(QStringLiteral("psql"),
            { "-X", "-w", "-q", "-v", "ON_ERROR_STOP=1", "-h", OdbcTestEnv::hostValue("OMBRIX_HOST_SOCK"), "-p",
                OdbcTestEnv::hostValue("OMBRIX_HOST_PGPORT"), "-U", "postgres", "-d",
                OdbcTestEnv::hostValue("OMBRIX_HOST_DB"), "-c", sql });
        // Success needs all three: finished within the wait limit, not crashed, and exit code 0.
        const bool ok = psql.waitForFinished(eventwait::kLimitMs) && psql.exitStatus() == QProcess::NormalExit
            && psql.exitCode() == 0;
        // stderr is kept only for failures that matter, so created() can be explained in the
        // assertion message.
        if (!ok && !mayFail)
            m_error = QString::fromLocal8Bit(psql.readAllStandardError());
        return ok;
    }

    bool m_created = false;
    QString m_error;
};

// A source that is no AS/400 compares the user as it is (PostgreSQL's role
// "shop" is not "SHOP"): the logon uses it as typed and the next logon offers it
// so, and logs on with what it offers.
TEST_F(ConnectHostTest, GenericModeKeepsTheCaseOfTheUserForTheNextLogon)
{
    // The host source in generic mode, so the user's case must be kept.
    session->setAS400SpecificMode(false);
    const LowerCaseRole role;
    ASSERT_TRUE(role.created()) << role.error().toStdString();
    SaveStartupSetting("AS400Default", dsn());
    for (const bool typed : { true, false }) {
        SCOPED_TRACE(typed ? "the user typed" : "the user the dialog offers");
        frmODBCLogon logon;
        auto *uid = logon.findChild<QLineEdit *>("txtUID");
        // On the second round the field is left as the dialog fills it from the stored default of
        // the first round.
        if (typed)
            uid->setText(role.name);
        EXPECT_EQ(uid->text(), role.name);
        logon.findChild<QLineEdit *>("txtPWD")->setText(role.password);
        QTest::mouseClick(logon.findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
        ASSERT_TRUE(logon.LoginSuccess);
        EXPECT_EQ(session->logon().LogonUser, role.name);
        // The server itself confirms the logon ran as the lower-case role.
        EXPECT_EQ(main()->Execute("select current_user")->Fields().Item(0).Value().toString(), role.name);
        EXPECT_EQ(GetStartupSetting("AS400DefaultU", ""), role.name);
    }
    main()->Close();
    session->MainOdbcConnection()->Disconnect();
}

TEST_F(ConnectHostTest, As400ModeReadsTheJobIdentityAndWritesTheHostStatus)
{
    logon(dsn(), user(), password(), connectionString() + ";");
    SaveStartupSetting("IsolationLevel", "RS");
    SaveStartupSetting("QueryTimeLimit", 30);
    ASSERT_TRUE(ConnectToDatabase());
    const HostJob &job = session->job();
    // The job string must be 26 characters and the job number 6.
    EXPECT_EQ(job.HostJobString.size(), 26) << job.HostJobString.toStdString();
    EXPECT_EQ(job.HostJobNumber.size(), 6);
    EXPECT_EQ(session->options().QueryTimeLimitSecs, 30);
    const QString status = frame->statusText();
    EXPECT_TRUE(status.startsWith("Logged into: ")) << status.toStdString();
    EXPECT_TRUE(status.contains("  OS/400 Version: "));
    // The job as the host writes it: number/user/name.
    const QString qualified
        = job.HostJobNumber.trimmed() + "/" + job.HostJobUser.trimmed() + "/" + job.HostJobName.trimmed();
    EXPECT_TRUE(QRegularExpression("^\\d{6}/[^/ ]+/[^/ ]+$").match(qualified).hasMatch()) << qualified.toStdString();
    // The status ends with the job as number/user/name, each part trimmed of padding.
    EXPECT_TRUE(status.endsWith("  Jobinfo: " + qualified)) << status.toStdString();
    // RS gives the same level as in the SQLite test above.
    EXPECT_EQ(main()->IsolationLevel(), 4096);

    // A wrong password: the provider's message, and no connection.
    logon(dsn(), user(), "wrong-password", "DSN=" + dsn() + ";UID=" + user() + ";PWD=wrong-password;");
    prompt.answer(UserPrompt::Ok);
    EXPECT_FALSE(ConnectToDatabase());
    ASSERT_EQ(prompt.questions().size(), 1);
    const QString message = prompt.questions().at(0).text;
    EXPECT_TRUE(message.contains("password", Qt::CaseInsensitive)) << message.toStdString();
}

TEST_F(ConnectHostTest, AutocommitClearedHoldsWorkUntilCommitOnTheHost)
{
    logon(dsn(), user(), password(), connectionString() + ";");
    registerConnectionCommands(&registrations);
    ErrDisplay::unload();
    // The name is unique per process and lives in QTEMP on the host.
    const QString table = "QTEMP.WORK" + QString::number(QCoreApplication::applicationPid());
    const struct
    {
        const char *level;
        int afterRollback;
    } cases[] = { { "AC", 1 }, { "CS", 0 } };
    for (const auto &c : cases) {
        SaveStartupSetting("IsolationLevel", c.level);
        ASSERT_TRUE(ConnectToDatabase()) << c.level;
        main()->Execute("create table " + table + " (n integer)");
        // Commits the create so that, under CS, the Rollback in rowsAfter cannot undo the table.
        Commands::run(CommandId::CommitWork);
        EXPECT_EQ(rowsAfter(main(), table, CommandId::CommitWork), 1) << c.level;
        EXPECT_EQ(rowsAfter(main(), table, CommandId::RollbackWork), c.afterRollback) << c.level;
        EXPECT_FALSE(ErrDisplay::exists()) << c.level;
        // A failing statement inside the unit of work leaves the connection usable.
        EXPECT_ANY_THROW(main()->Execute("select * from NO_SUCH_TABLE_ANYWHERE"));
        EXPECT_EQ(main()->Execute("select count(*) from " + table)->Fields().Item(0).Value().toInt(), c.afterRollback)
            << c.level;
        main()->Execute("drop table " + table);
        // Commits the drop so the next round can create the table again.
        Commands::run(CommandId::CommitWork);
    }
}

TEST_F(ConnectSqliteTest, LoggedOnFrameScreenshot)
{
    logon(dsn(), "", "", "DSN=" + dsn() + ";");
    ASSERT_TRUE(ConnectToDatabase());
    frame->resize(900, 600);
    frame->show();
    // Lets the frame's posted layout and paint events run before the grab.
    handlePostedEvents();
    const QImage shot = frame->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString dir = QDir::currentPath() + "/artifacts";
    QDir().mkpath(dir);
    // The image is written to an artifacts folder under the current directory.
    EXPECT_TRUE(shot.save(dir + "/logged-on-frame.png"));
}

// Real refusals of the stand-in's PostgreSQL, each as psqlODBC reports it (the
// state 08001 for all of them), named by what the server said.
TEST_F(ConnectHostTest, FailedLogonsSayWhatTheServerSaid)
{
    // A port that nothing listens on: one the system gave and took back.
    int downPort = 0;
    {
        // Binding to port 0 (left zero by the value-initialised address) makes the system pick a
        // free loopback port. getsockname reads that port back, and close releases it without ever
        // listening.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length), 0);
        downPort = ntohs(address.sin_port);
        ::close(fd);
    }
    // The connect string names its own driver and server, so no source definition is used for the
    // down case.
    const QString down
        = QStringLiteral("Driver=PostgreSQL Unicode;Servername=127.0.0.1;Port=%1;Database=x;UID=%2;PWD=%3")
              .arg(downPort)
              .arg(user(), password());
    const struct
    {
        const char *name;
        QString connectString;
        QString sentence;
    } cases[] = {
        { "wrong password", QStringLiteral("DSN=%1;UID=%2;PWD=wrong-%3").arg(dsn(), user(), password()),
            "The user name or password was not accepted." },
        { "empty password", QStringLiteral("DSN=%1;UID=%2;PWD=").arg(dsn(), user()),
            QStringLiteral("The server of \"%1\" asks for a password, and none was given.").arg(dsn()) },
        { "no such database", QStringLiteral("DSN=%1;UID=%2;PWD=%3;Database=nosuchdb").arg(dsn(), user(), password()),
            QStringLiteral("The server of \"%1\" has no database \"nosuchdb\".").arg(dsn()) },
        { "server down", down, "The server of the data source could not be reached." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        prompt.answer(UserPrompt::Ok);
        // The source name is derived from each connect string, and the password field stays empty,
        // so only the connect string carries the password.
        logon(LogonFailure::dataSourceOf(c.connectString), user(), QString(), c.connectString);
        EXPECT_FALSE(ConnectToDatabase());
        ASSERT_FALSE(prompt.questions().isEmpty());
        const QString text = prompt.questions().last().text;
        // Each message opens with its plain sentence and a blank line before whatever follows.
        EXPECT_TRUE(text.startsWith(c.sentence + "\n\n")) << text.toStdString();
        EXPECT_EQ(main()->State(), 0);
    }
}
