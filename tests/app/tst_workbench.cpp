#include "CodeEditor.h"
#include "DataWindow.h"
#include "DatabaseConnection.h"
#include "FlexGrid.h"
#include "ModalHelpers.h"
#include "OdbcExec.h"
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
#include <ombRuntime/Commands.h>

#include <QCoreApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

using namespace Ombrix40MainMod;

namespace {

class WorkbenchTest : public SqliteOdbcTest
{
protected:
    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        OdbcExec db(connectionString());
        QStringList sql { "create table ITEMS (ID integer primary key, NAME varchar(20), PRICE numeric(9,2))" };
        for (int i = 1; i <= 600; ++i)
            sql << QString("insert into ITEMS values (%1, 'item %1', %2)").arg(i).arg(i * 1.5);
        ASSERT_TRUE(db.execAll(sql)) << db.lastError().toStdString();

        LoadDisplaySettings(); // the colours and cache size a fresh user starts with
        if (!EditorAssist)
            EditorAssist = new ombEditorCls(QCoreApplication::applicationDirPath());
        frame = new frmMain;
        MainFrame = frame;
        frame->resize(1000, 700);
        frame->show();
        // As the program's main registers, with the test as the owner.
        registerShell(&registrations);
        RunnerWindows::registerWindows(&registrations);
        ResultWindows::registerWindows(&registrations);
        frmDocument::registerWindow(&registrations);
        session->setLogon({ "DSN=" + dsn() + ";", dsn(), QString(), QString() });
        ASSERT_TRUE(ConnectToDatabase());
    }
    void TearDown() override
    {
        for (frmDocument *doc : children<frmDocument>())
            doc->editor()->setModified(false); // typed scripts are not to be saved here
        frame->mdiArea()->closeAllSubWindows();
        QCoreApplication::processEvents();
        delete frame;
        MainFrame = nullptr;
        if (session->MainConnection() && session->MainConnection()->State())
            session->MainConnection()->Close();
        SqliteOdbcTest::TearDown();
    }
    template <typename T> QList<T *> children()
    {
        QList<T *> out;
        for (QMdiSubWindow *s : frame->mdiArea()->subWindowList())
            if (auto *w = qobject_cast<T *>(s->widget()))
                out << w;
        return out;
    }
    QObject registrations;
    ScopedSession session;
    frmMain *frame = nullptr;
};

} // namespace

TEST_F(WorkbenchTest, AQueryTypedInANewEditorOpensAResultWindowThatReadsInBatches)
{
    frame->findChild<QMenu *>("mnuFile")->findChild<QAction *>("mnuFileNew")->trigger();
    const auto editors = children<frmDocument>();
    ASSERT_EQ(editors.size(), 1);
    frmDocument *doc = editors.first();
    doc->editor()->setText("select ID, NAME, PRICE from ITEMS order by ID;\n");
    doc->editor()->setCaret(0, 3);
    doc->ExecuteCurrentStatement();
    QCoreApplication::processEvents();

    const auto results = children<DataWindow>();
    ASSERT_EQ(results.size(), 1);
    omb::FlexGrid *grid = results.first()->grid();
    ASSERT_NE(grid, nullptr);
    // The first batch is the cache size less one row, below the heading row.
    EXPECT_EQ(grid->rows() - grid->fixedRows(), 249);
    EXPECT_EQ(grid->textMatrix(grid->fixedRows(), grid->colIndex("NAME")), "item 1");

    // Reaching the last row reads the next batch.
    grid->setRow(grid->rows() - 1);
    QCoreApplication::processEvents();
    EXPECT_GT(grid->rows() - grid->fixedRows(), 249);

    // The editor's history logged the run.
    EXPECT_GE(doc->historyGrid()->rows(), 2);

    // A picture of the workbench for a person to look at.
    frame->Arrange(1);
    QTest::qWait(50);
    QDir().mkpath(QDir::currentPath() + "/artifacts");
    EXPECT_TRUE(frame->grab().save(QDir::currentPath() + "/artifacts/workbench.png"));
}

TEST_F(WorkbenchTest, AFailingStatementIsLoggedAndOpensNoResultWindow)
{
    frmDocument *doc = frmDocument::NewSqlEditor();
    ASSERT_NE(doc, nullptr);
    doc->editor()->setText("select * from NO_SUCH_TABLE;\n");
    doc->editor()->setCaret(0, 1);
    doc->ExecuteCurrentStatement();
    QCoreApplication::processEvents();
    EXPECT_TRUE(children<DataWindow>().isEmpty());
    EXPECT_TRUE(doc->StatementFailed());
}

TEST_F(WorkbenchTest, AFileThatCannotBeReadLeavesNoEmptyEditor)
{
    ScriptedUserPrompt prompt;
    prompt.chooseOpen("/no/such/dir/x.sql");
    prompt.answer(UserPrompt::Ok);
    frame->FileOpen();
    QCoreApplication::processEvents();
    int open = 0;
    for (QMdiSubWindow *s : frame->mdiArea()->subWindowList())
        if (s->isVisible() && qobject_cast<frmDocument *>(s->widget()))
            ++open;
    EXPECT_EQ(open, 0);
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_FALSE(prompt.questions().at(0).text.isEmpty());
}
