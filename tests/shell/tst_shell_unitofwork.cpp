// The program on the AS/400 host stand-in with "Use Autocommit?" cleared: a
// SAVEPOINT, RELEASE, ROLLBACK TO, COMMIT or ROLLBACK statement run from the SQL
// editor that fails undoes only itself, and the Commit command keeps what the
// unit of work held before and after it, without a word of loss.
#include "CodeEditor.h"
#include "DatabaseConnection.h"
#include "ErrDisplay.h"
#include "FailingUnitStatements.h"
#include "HostEditorLogonTest.h"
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

class ShellUnitOfWorkTest : public HostEditorLogonTest
{
protected:
    ShellUnitOfWorkTest()
        : HostEditorLogonTest("SHU", failingUnitStatementsSetup)
    {
    }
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
