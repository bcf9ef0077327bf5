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
        expectOnlyTheFailureUndone(sql, QLatin1String(c.message), before, after, true);
    }
}
