/*
 * Tests the SQL workbench's main frame end to end against a database whose ITEMS table the fixture
 * fills with 600 rows. Each test drives the frame as a user would, through menu actions, editor
 * text, caret positions and scripted prompts, then pumps the event loop before checking which
 * child windows exist. The tests cover statements that succeed and fail, files that cannot be
 * opened and the placement of windows. Several of them save screenshots of the frame and its
 * dialogs under an artifacts folder in the current directory.
 */
#include "CodeEditor.h"
#include "DataWindow.h"
#include "DatabaseConnection.h"
#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "MainFrameTest.h"
#include "ModalHelpers.h"
#include "OdbcExec.h"
#include "Ombrix40MainMod.h"
#include "PostedEvents.h"
#include "ResultWindows.h"
#include "RunnerWindows.h"
#include "ScopedSession.h"
#include "ScriptedUserPrompt.h"
#include "SharedCommands.h"
#include "Startup.h"
#include "frmDocument.h"
#include "frmMain.h"
#include "frmODBCLogon.h"
#include "ombEditorCls.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/Commands.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

using namespace Ombrix40MainMod;

namespace {

// Fixture with a 1000 by 700 main frame; the base class calls the overrides below to fill the
// database and register the windows the tests open.
class WorkbenchTest : public MainFrameTest
{
protected:
    WorkbenchTest()
        : MainFrameTest(QSize(1000, 700))
    {
    }
    void prepareDatabase() override
    {
        OdbcExec db(connectionString());
        QStringList sql { "create table ITEMS (ID integer primary key, NAME varchar(20), PRICE numeric(9,2))" };
        // Rows 1 to 600, priced at 1.5 times their ID (row 3 costs 4.5); 600 rows is well over one
        // result batch, so the grid has more to read.
        for (int i = 1; i <= 600; ++i)
            sql << QString("insert into ITEMS values (%1, 'item %1', %2)").arg(i).arg(i * 1.5);
        ASSERT_TRUE(db.execAll(sql)) << db.lastError().toStdString();
        // Created only when still null, so a single ombEditorCls serves every test in the run.
        if (!EditorAssist)
            EditorAssist = new ombEditorCls(QCoreApplication::applicationDirPath());
    }
    void registerWindows() override
    {
        // Without these registrations the frame cannot create editors or result windows for the
        // tests to find.
        RunnerWindows::registerWindows(&registrations);
        ResultWindows::registerWindows(&registrations);
        frmDocument::registerWindow(&registrations);
    }
    void TearDown() override
    {
        for (frmDocument *doc : children<frmDocument>())
            doc->editor()->setModified(false); // typed scripts are not to be saved here
        MainFrameTest::TearDown();
    }
};

} // namespace

TEST_F(WorkbenchTest, AQueryTypedInANewEditorOpensAResultWindowThatReadsInBatches)
{
    // Goes through the real File/New action so the menu wiring is tested, not only frmDocument.
    frame->findChild<QMenu *>("mnuFile")->findChild<QAction *>("mnuFileNew")->trigger();
    const auto editors = children<frmDocument>();
    ASSERT_EQ(editors.size(), 1);
    frmDocument *doc = editors.first();
    doc->editor()->setText("select ID, NAME, PRICE from ITEMS order by ID;\n");
    doc->editor()->setCaret(0, 3);
    doc->ExecuteCurrentStatement();
    // Lets the queued opening of the result window run before the frame's children are counted.
    QCoreApplication::processEvents();

    const auto results = children<DataWindow>();
    ASSERT_EQ(results.size(), 1);
    omb::FlexGrid *grid = results.first()->grid();
    ASSERT_NE(grid, nullptr);
    // The first batch is the cache size less one row, below the heading row.
    EXPECT_EQ(grid->rows() - grid->fixedRows(), 249);
    // Because of "order by ID", the first data row under the headings is ID 1.
    EXPECT_EQ(grid->textMatrix(grid->fixedRows(), grid->colIndex("NAME")), "item 1");

    // Reaching the last row reads the next batch.
    grid->setRow(grid->rows() - 1);
    QCoreApplication::processEvents();
    EXPECT_GT(grid->rows() - grid->fixedRows(), 249);

    // The editor's history logged the run.
    EXPECT_GE(doc->historyGrid()->rows(), 2);

    // A picture of the workbench for a person to look at.
    frame->Arrange(1);
    // Lets the arrangement settle so the saved picture shows the final layout.
    handlePostedEvents();
    QDir().mkpath(QDir::currentPath() + "/artifacts");
    EXPECT_TRUE(frame->grab().save(QDir::currentPath() + "/artifacts/workbench.png"));
}

TEST_F(WorkbenchTest, AFailingStatementIsLoggedAndOpensNoResultWindow)
{
    // Opens the editor directly rather than through the menu, as a second path to a new document.
    frmDocument *doc = frmDocument::NewSqlEditor();
    ASSERT_NE(doc, nullptr);
    doc->editor()->setText("select * from NO_SUCH_TABLE;\n");
    doc->editor()->setCaret(0, 1);
    doc->ExecuteCurrentStatement();
    QCoreApplication::processEvents();
    // A failed statement must leave no result window behind and must mark the document as failed.
    EXPECT_TRUE(children<DataWindow>().isEmpty());
    EXPECT_TRUE(doc->StatementFailed());
}

TEST_F(WorkbenchTest, AFileThatCannotBeReadLeavesNoEmptyEditor)
{
    // Answers the open-file dialog with a path that cannot exist and confirms with Ok any question
    // that follows.
    ScriptedUserPrompt prompt;
    prompt.chooseOpen("/no/such/dir/x.sql");
    prompt.answer(UserPrompt::Ok);
    frame->FileOpen();
    QCoreApplication::processEvents();
    // Counts only visible editor subwindows, so an editor created and then hidden after the
    // failure also counts as gone.
    int open = 0;
    for (QMdiSubWindow *s : frame->mdiArea()->subWindowList())
        if (s->isVisible() && qobject_cast<frmDocument *>(s->widget()))
            ++open;
    EXPECT_EQ(open, 0);
    // Exactly one message, with text, tells the user the file could not be read.
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_FALSE(prompt.questions().at(0).text.isEmpty());
}

TEST_F(WorkbenchTest, ScreenshotsOfTheMainWindows)
{
    const QString dir = QDir::currentPath() + "/artifacts";
    QDir().mkpath(dir);
    // The frame with an editor and a result window, as they open.
    frame->findChild<QMenu *>("mnuFile")->findChild<QAction *>("mnuFileNew")->trigger();
    frmDocument *doc = children<frmDocument>().value(0);
    ASSERT_NE(doc, nullptr);
    // The second statement fails, so running both from (0,0) must give exactly one result window.
    doc->editor()->setText("select ID, NAME, PRICE from ITEMS order by ID;\nselect * from NO_SUCH_TABLE;\n");
    doc->editor()->setCaret(0, 0);
    doc->ExecuteAllFromPos();
    QCoreApplication::processEvents();
    ASSERT_EQ(children<DataWindow>().size(), 1);
    handlePostedEvents();
    // Every child lies inside the workspace.
    const QRect area(QPoint(0, 0), frame->mdiArea()->viewport()->size());
    for (QMdiSubWindow *s : frame->mdiArea()->subWindowList())
        EXPECT_TRUE(area.contains(s->geometry())) << s->windowTitle().toStdString();
    EXPECT_TRUE(frame->grab().save(dir + "/frame-editor-results.png"));

    // The options dialog.
    Commands::run(CommandId::ShowOptions);
    QCoreApplication::processEvents();
    auto *options = frame->findChild<QDialog *>("frmOptions");
    ASSERT_NE(options, nullptr);
    handlePostedEvents();
    EXPECT_TRUE(options->grab().save(dir + "/options.png"));
    options->close();

    // The logon dialog.
    frmODBCLogon logon;
    logon.show();
    handlePostedEvents();
    EXPECT_TRUE(logon.grab().save(dir + "/logon.png"));

    // The print preview of the editor, and the help window.
    doc->toolbarButton("Print")->trigger();
    QCoreApplication::processEvents();
    handlePostedEvents();
    EXPECT_TRUE(frame->grab().save(dir + "/print-preview.png"));
    // The preview is closed by its title so that later pictures do not show it.
    for (QMdiSubWindow *s : frame->mdiArea()->subWindowList())
        if (s->widget()->windowTitle() == "Print Preview")
            s->close();
    SharedCommands::setHelpFile(QCoreApplication::applicationDirPath() + "/help/index.html");
    // Clears any earlier error display, so the check below sees only what opening help caused.
    ErrDisplay::unload();
    frame->findChild<QAction *>("mnuHelpContents")->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ErrDisplay::exists());
    handlePostedEvents();
    EXPECT_TRUE(frame->grab().save(dir + "/help.png"));

    // About, over a maximised child: it keeps its own size.
    children<DataWindow>().first()->parentWidget()->showMaximized();
    Commands::run(CommandId::ShowAbout);
    QCoreApplication::processEvents();
    handlePostedEvents();
    EXPECT_TRUE(frame->grab().save(dir + "/about-over-maximised.png"));
}
