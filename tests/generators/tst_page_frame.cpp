/*
 * Drives the page wizard and the driven query window inside the main frame, reached through menus
 * the way a user reaches them. The fixture registers the runner, document, wizard and driven-query
 * windows, then after the base setup creates an ITEMS table with two rows on the session's main
 * connection. One test triggers an SQL editor's page command, clicks through the wizard and checks
 * the page that lands in a code window. The other triggers the Tools menu item, runs a query that
 * drives an insert, and reads the status panels. Screenshots are saved at each stage.
 */
#include "ASPWizard.h"
#include "CodeEditor.h"
#include "CodeWindow.h"
#include "DatabaseConnection.h"
#include "FlexGrid.h"
#include "MainFrameTest.h"
#include "Ombrix40MainMod.h"
#include "QueryDriver.h"
#include "RunnerWindows.h"
#include "ScopedSession.h"
#include "Startup.h"
#include "frmDocument.h"
#include "frmMain.h"
#include <ombRuntime/AdoConnection.h>

#include <QCoreApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace Ombrix40MainMod;

namespace {

// The page wizard and the driven query as the program starts them: from the
// SQL editor's Statement menu and the shared Tools menu, as children of the frame.
class PageFrameTest : public MainFrameTest
{
protected:
    void registerWindows() override
    {
        // Registers the window classes that the menu commands in these tests open as children of
        // the frame.
        RunnerWindows::registerWindows(&registrations);
        frmDocument::registerWindow(&registrations);
        ASPWizard::registerWindow(&registrations);
        QueryDriver::registerWindow(&registrations);
    }
    void SetUp() override
    {
        MainFrameTest::SetUp();
        // A fatal failure in the base setup leaves no usable session, so the table is not created.
        if (HasFatalFailure())
            return;
        const AdoConnectionPtr con = session->MainConnection();
        con->Execute("create table ITEMS (ID integer primary key, NAME varchar(20), PRICE numeric(9,2))");
        con->Execute("insert into ITEMS values (1, 'one', 1.5)");
        con->Execute("insert into ITEMS values (2, 'two', -2.25)");
    }
    void TearDown() override
    {
        // Each SQL editor a test opened is marked unmodified, so the base teardown finds no editor
        // holding unsaved text.
        for (frmDocument *doc : children<frmDocument>())
            doc->editor()->setModified(false);
        MainFrameTest::TearDown();
    }
};

} // namespace

TEST_F(PageFrameTest, TheEditorsPageCommandLeadsToAPageInACodeWindow)
{
    frmDocument *doc = frmDocument::NewSqlEditor();
    doc->editor()->setText("select ID, NAME, PRICE from ITEMS;\n");
    // The caret sits inside the only statement; the page later holds that statement without its
    // trailing semicolon.
    doc->editor()->setCaret(0, 3);
    QAction *asp = doc->findChild<QAction *>("mnuStatementCreateASP");
    ASSERT_TRUE(asp);
    ASSERT_TRUE(asp->isEnabled());
    asp->trigger();
    // Lets queued events run so the wizard's subwindow exists before the frame's children are
    // searched.
    QCoreApplication::processEvents();
    const auto wizards = children<ASPWizard>();
    ASSERT_EQ(wizards.size(), 1);
    ASPWizard *w = wizards.first();
    EXPECT_EQ(w->parentWidget()->windowTitle(), "Generate an Active Server Page");
    // Next leaves the globals page, Select All takes every field, Next reaches the layout, and the
    // last Next writes the page.
    QTest::mouseClick(w->findChild<QPushButton *>("cmdNext"), Qt::LeftButton);
    QTest::mouseClick(w->findChild<QPushButton *>("cmdSelectAll"), Qt::LeftButton);
    QTest::mouseClick(w->findChild<QPushButton *>("cmdNext"), Qt::LeftButton);
    shot("page_wizard_frame.png");
    QTest::mouseClick(w->findChild<QPushButton *>("cmdNext"), Qt::LeftButton);
    QCoreApplication::processEvents();
    const auto code = children<CodeWindow>();
    ASSERT_EQ(code.size(), 1);
    EXPECT_EQ(code.first()->parentWidget()->windowTitle(), "Generic Code Editor");
    const QString page = code.first()->editor()->text();
    EXPECT_TRUE(page.contains("cmd1.CommandText = \"select ID, NAME, PRICE from ITEMS\"")) << page.toStdString();
    // PRICE is numeric, so its value is written through its own format function.
    EXPECT_TRUE(page.contains("<%=Format_PRICE(V_PRICE)%>"));
    shot("page_code_window.png");
}

TEST_F(PageFrameTest, TheToolsMenuOpensADrivenQuery)
{
    QAction *item = nullptr;
    // The last action with this name is kept if more than one menu carries it.
    for (QAction *a : frame->findChildren<QAction *>("mnuToolsDrivenQuery"))
        item = a;
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QCoreApplication::processEvents();
    const auto windows = children<QueryDriver>();
    ASSERT_EQ(windows.size(), 1);
    QueryDriver *q = windows.first();
    EXPECT_EQ(q->parentWidget()->windowTitle(), "Driven Query");
    // COPY is the target of the driven insert and is made after the window opens, before Run.
    session->MainConnection()->Execute("create table COPY (ID integer, NAME varchar(20))");
    // Each row that TxQry returns feeds its values into the ? placeholders of TxCmd.
    q->findChild<CodeEditor *>("TxQry")->setText("select ID, NAME from ITEMS order by ID");
    q->findChild<CodeEditor *>("TxCmd")->setText("insert into COPY values (?, ?)");
    QTest::mouseClick(q->findChild<QPushButton *>("CBRun"), Qt::LeftButton);
    // Panel 1 reports the state and panel 3 a count; the two ITEMS rows give 2.
    EXPECT_EQ(q->panelText(1), "Done");
    EXPECT_EQ(q->panelText(3), "2");
    shot("driven_query_frame.png");
}
