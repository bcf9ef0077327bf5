// The program on the AS/400 host stand-in with "Use Autocommit?" cleared: a
// SAVEPOINT, RELEASE, ROLLBACK TO, COMMIT or ROLLBACK statement run from the SQL
// editor that fails undoes only itself, and the Commit command keeps what the
// unit of work held before and after it, without a word of loss.
#include "CodeEditor.h"
#include "DatabaseConnection.h"
#include "ErrDisplay.h"
#include "FailingUnitStatements.h"
#include "HostOdbcTest.h"
#include "OdbcExec.h"
#include "Ombrix40MainMod.h"
#include "RunnerWindows.h"
#include "ScopedSession.h"
#include "frmDocument.h"
#include "frmMain.h"
#include "ombEditorCls.h"
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcenv.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/Commands.h>
#include <ombRuntime/SettingsStore.h>
#include <ombRuntime/StartupSettings.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <exception>
#include <memory>

using namespace Ombrix40MainMod;

namespace {

QString errorWindowText()
{
    if (!ErrDisplay::exists())
        return {};
    return ErrDisplay::instance()->findChild<QLineEdit *>("Operation")->text() + QStringLiteral(": ")
        + ErrDisplay::instance()->findChild<QPlainTextEdit *>("Description")->toPlainText();
}

class ShellUnitOfWorkTest : public HostOdbcTest
{
protected:
    void SetUp() override
    {
        HostOdbcTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_lib = QStringLiteral("SHU%1").arg(QCoreApplication::applicationPid() % 100000);
        db = std::make_unique<OdbcExec>(connectionString());
        ASSERT_TRUE(db->connected()) << db->lastError().toStdString();
        db->exec(QStringLiteral("drop schema if exists %1 cascade").arg(m_lib));
        ASSERT_TRUE(db->exec(QStringLiteral("create schema %1").arg(m_lib))) << db->lastError().toStdString();
        ASSERT_TRUE(db->execAll(failingUnitStatementsSetup(m_lib))) << db->lastError().toStdString();

        // The logon with "Use Autocommit?" cleared, as the logon window keeps it.
        SettingsStore::deleteSetting("Ombrix40", "Startup");
        auto environment = std::make_shared<odbcenv>();
        environment->Sql_Init();
        session->setOdbcConnection(environment, nullptr);
        session->setCatalogSeparator(QString());
        session->setAS400SpecificMode(true);
        frame = std::make_unique<frmMain>();
        MainFrame = frame.get();
        session->setLogon({ connectionString() + ";", dsn(), user(), password() });
        SaveStartupSetting("IsolationLevel", "CS");
        ASSERT_TRUE(ConnectToDatabase());
        registerConnectionCommands(&registrations);
        RunnerWindows::registerWindows(&registrations);
        ErrDisplay::unload();
        assist = std::make_unique<ombEditorCls>();
        EditorAssist = assist.get();
        doc = std::make_unique<frmDocument>();
        doc->show();
    }
    void TearDown() override
    {
        if (doc)
            doc->editor()->setModified(false);
        doc.reset();
        EditorAssist = nullptr;
        assist.reset();
        if (const AdoConnectionPtr main = session->MainConnection(); main && main->State())
            main->Close();
        if (session->MainOdbcConnection())
            session->MainOdbcConnection()->Disconnect();
        MainFrame = nullptr;
        frame.reset();
        if (db)
            db->exec(QStringLiteral("drop schema if exists %1 cascade").arg(m_lib));
        ErrDisplay::unload();
        HostOdbcTest::TearDown();
    }
    QString lib(const char *sql) const
    {
        const QString text = QString::fromUtf8(sql);
        return text.contains(QLatin1String("%1")) ? text.arg(m_lib) : text;
    }
    // Runs the text as the statement at the cursor (F5): the last row of the
    // history, its action and data.
    QStringList run(const QString &text)
    {
        doc->editor()->setText(text);
        doc->editor()->setCaret(0, 0);
        doc->ExecuteCurrentStatement();
        QApplication::processEvents();
        const int last = doc->history().rowCount() - 1;
        return { doc->history().cellText(last, 1), doc->history().cellText(last, 2) };
    }
    // What the program's own connection sees of the two rows, in its unit of
    // work; -1 when the connection refuses to read them (a lost unit of work).
    int countInUnitOfWork(int a, int b)
    {
        try {
            const AdoRecordsetPtr rs = session->MainConnection()->Execute(
                lib("select count(*) from %1.t where id in (%2, %3)").arg(a).arg(b));
            return rs->Fields().Item(0).Value().toInt();
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
            return -1;
        }
    }

    QString m_lib;
    ScopedSession session;
    std::unique_ptr<OdbcExec> db;
    std::unique_ptr<frmMain> frame;
    std::unique_ptr<ombEditorCls> assist;
    std::unique_ptr<frmDocument> doc;
    QObject registrations;
};

} // namespace

TEST_F(ShellUnitOfWorkTest, AFailingUnitStatementUndoesOnlyItselfAndCommitKeepsTheRest)
{
    ASSERT_FALSE(session->MainConnection()->AutoCommit());
    int id = 100;
    for (const FailingUnitStatement &c : failingUnitStatements()) {
        // The rows of autocommit are the data source test's: the program's
        // logon here keeps a unit of work open.
        if (c.autocommit)
            continue;
        const QString sql = lib(c.sql);
        SCOPED_TRACE(sql.toStdString());
        const int before = ++id;
        const int after = ++id;
        EXPECT_EQ(run(lib("insert into %1.t values (%2)").arg(before)).value(0), "Complete");
        const QStringList failed = run(sql);
        EXPECT_EQ(failed.value(0), "Error") << failed.join(' ').toStdString();
        EXPECT_TRUE(failed.value(1).contains(QLatin1String(c.message))) << failed.value(1).toStdString();
        // The unit of work goes on with the row written before.
        EXPECT_EQ(countInUnitOfWork(before, after), 1);
        EXPECT_EQ(run(lib("insert into %1.t values (%2)").arg(after)).value(0), "Complete");
        EXPECT_EQ(db->scalar(lib("select count(*) from %1.t where id in (%2, %3)").arg(before).arg(after)).toInt(), 0)
            << "held until Commit";
        ErrDisplay::unload();
        Commands::run(CommandId::CommitWork);
        EXPECT_FALSE(ErrDisplay::exists()) << errorWindowText().toStdString();
        EXPECT_EQ(db->scalar(lib("select string_agg(id::text, ',' order by id) from %1.t where id in (%2, %3)")
                                 .arg(before)
                                 .arg(after))
                      .toString(),
            QStringLiteral("%1,%2").arg(before).arg(after));
    }
}
