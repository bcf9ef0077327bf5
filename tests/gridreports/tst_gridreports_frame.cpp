/*
 * Checks that the grid report windows open as children of the main frame and behave there. The
 * fixture makes an ITEMS table of three rows, builds a report from a query on it, adds one integer
 * prompt with a default of 1, and saves it to a temporary file. openList scripts the open-file
 * answer and triggers the Tools menu item, which opens the list window. The tests then
 * double-click the report and answer the prompt dialog from a zero-delay timer, which fires inside
 * the dialog's own event loop while the double-click is still being handled.
 */
#include "DataWindow.h"
#include "DatabaseConnection.h"
#include "FlexGrid.h"
#include "GridReportWindows.h"
#include "GridReportsTestHelpers.h"
#include "MainFrameTest.h"
#include "Ombrix40MainMod.h"
#include "ResultWindows.h"
#include "RunnerWindows.h"
#include "ScopedSession.h"
#include "ScriptedUserPrompt.h"
#include "Startup.h"
#include "frmGridDesigner.h"
#include "frmGridReports.h"
#include "frmMain.h"
#include "frmUserParm.h"
#include <ombGridReport/ombGridReport.h>
#include <ombGridReport/ombGridReportFile.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/Session.h>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <pugixml.hpp>

using namespace Ombrix40MainMod;

namespace {

// The grid report windows as the program shows them: children of the frame,
// opened from its Tools menu.
class GridReportsFrameTest : public MainFrameTest
{
protected:
    // Registers the runner, result and grid report window kinds, so that the Tools menu item and
    // the result window it leads to can open.
    void registerWindows() override
    {
        RunnerWindows::registerWindows(&registrations);
        ResultWindows::registerWindows(&registrations);
        GridReportWindows::registerWindows(&registrations);
    }
    void SetUp() override
    {
        MainFrameTest::SetUp();
        // A fatal failure in the base setup leaves no session or frame to use.
        if (HasFatalFailure())
            return;
        // Three rows with IDs 1 to 3, so the prompt's value decides how many rows a run returns: a
        // least ID of 2 gives two.
        const AdoConnectionPtr con = session->MainConnection();
        con->Execute("create table ITEMS (ID integer primary key, NAME varchar(20), PRICE double)");
        con->Execute("insert into ITEMS values (1, 'one', 1.5)");
        con->Execute("insert into ITEMS values (2, 'two', 2.25)");
        con->Execute("insert into ITEMS values (3, 'three', 3)");
        // The report file lives in the fixture's temporary directory, which is removed when the
        // fixture is destroyed.
        path = dir.filePath(QStringLiteral("items.xml"));
        writeReportFile();
    }
    // One report over ITEMS with a prompt for the least ID.
    void writeReportFile()
    {
        // The columns come from the plain query, which takes no parameter; the statement with the
        // "?" is set only afterwards, so SetupFromStatement never needs a value for it.
        auto cmd = AdoCommand::create();
        cmd->setActiveConnection(Session::instance().MainConnection());
        cmd->setCommandText(QStringLiteral("select ID, NAME, PRICE from ITEMS order by ID"));
        auto rs = AdoRecordset::create();
        rs->Open(cmd);
        ombGridReport report;
        report.SetupFromStatement(*rs);
        rs->Close();
        report.setStmtDesc(QStringLiteral("Items from"));
        report.setStmtClass(QStringLiteral("Stock"));
        // The parameterised statement the report runs; its one "?" is filled from the prompt added
        // below.
        report.setSQLStatement(QStringLiteral("select ID, NAME, PRICE from ITEMS where ID >= ? order by ID"));
        QString xml = report.XML();
        // Inserts the prompt just before the closing tag of the report element. ParmValue 1 is the
        // default the dialog shows in row 1, column 2.
        xml.replace(QStringLiteral("</GridQuery>"),
            QStringLiteral("<ombPrompt><ParamName>LEAST</ParamName><ParamDesc>Least ID</ParamDesc>"
                           "<DataType>3</DataType><ParmValue>1</ParmValue><ParmOffset>0</ParmOffset>"
                           "<PromptType>0</PromptType><ParmLen>4</ParmLen><ParmPrec>10</ParmPrec>"
                           "<NumericScale>0</NumericScale></ombPrompt></GridQuery>"));
        ombGridReportFile file;
        // Loading the text back first checks that the edited XML is still a valid report file
        // before it is saved. ASSERT in a void helper only ends this helper, not SetUp.
        ASSERT_EQ(file.loadText(QStringLiteral("<Ombrix>") + xml + QStringLiteral("</Ombrix>")), ombGridReportFile::Ok);
        ASSERT_TRUE(file.save(path));
    }
    // Returns the first action in the frame with that object name, or null if none.
    QAction *toolsItem(const char *name)
    {
        for (QAction *a : frame->findChildren<QAction *>(QString::fromLatin1(name)))
            return a;
        return nullptr;
    }
    // Returns the newest list window, or null if the menu item opened none.
    frmGridReports *openList()
    {
        // The open-file question the menu item asks is answered with the fixture's report file.
        prompt.chooseOpen(path);
        QAction *item = toolsItem("mnuToolsGridReports");
        // A missing or disabled item is recorded as a failure, but the helper goes on so the
        // caller's ASSERT on the result reports it.
        EXPECT_TRUE(item && item->isEnabled());
        if (item)
            item->trigger();
        const QList<frmGridReports *> lists = children<frmGridReports>();
        return lists.isEmpty() ? nullptr : lists.last();
    }

    QTemporaryDir dir;
    QString path;
    ScriptedUserPrompt prompt;
};

} // namespace

// The list has the heading row and one report row, so row 1, column 2 is the report's description.
TEST_F(GridReportsFrameTest, AReportRunsFromTheToolsMenuIntoAResultWindow)
{
    frmGridReports *list = openList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Grid Reports: ") + path);
    ASSERT_EQ(list->fgList()->rows(), 2);
    const QString caption = frame->windowTitle();
    // Starts true, so the check after the run fails if the timer never ran.
    bool frameMinimisedWhileAsked = true;
    // Fires inside the prompt dialog's event loop. It checks that the frame is not minimised while
    // the prompt is up, that the dialog's frame window has no minimise or maximise buttons, and
    // that the default is shown. It then types 2 as the least ID and clicks OK.
    QTimer::singleShot(0, [&] {
        QList<frmUserParm *> dialogs = children<frmUserParm>();
        ASSERT_EQ(dialogs.size(), 1);
        frmUserParm *p = dialogs.first();
        frameMinimisedWhileAsked = frame->isMinimized();
        const Qt::WindowFlags flags = p->parentWidget()->windowFlags();
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_EQ(p->pGrid()->textMatrix(1, 2), "1");
        EXPECT_TRUE(saveScreenshot(frame, QStringLiteral("grid-report-prompts-in-frame.png")));
        ASSERT_TRUE(typeIntoCell(*p->pGrid(), 1, 2, QStringLiteral("2")));
        QTest::mouseClick(p->findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    list->fgList()->select(1, 2);
    // The run happens inside this emit, so when it returns the prompt has been answered and the
    // result window is open.
    emit list->fgList()->dblClick();
    EXPECT_FALSE(frameMinimisedWhileAsked);
    EXPECT_TRUE(children<frmUserParm>().isEmpty());
    const QList<DataWindow *> results = children<DataWindow>();
    ASSERT_EQ(results.size(), 1);
    DataWindow *w = results.first();
    EXPECT_TRUE(w->reportMode());
    // ID >= 2 gives the rows two and three, plus the heading row: 3 rows in all.
    ASSERT_EQ(w->grid()->rows(), 3);
    EXPECT_EQ(w->grid()->textMatrix(1, w->grid()->colIndex(QStringLiteral("NAME"))), "two");
    // The frame is itself again.
    EXPECT_EQ(frame->windowTitle(), caption);
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_TRUE(saveScreenshot(frame, QStringLiteral("grid-report-run-in-frame.png")));

    // Closing the prompt dialog's box ends the run like Cancel.
    QTimer::singleShot(0, [&] {
        QList<frmUserParm *> dialogs = children<frmUserParm>();
        ASSERT_EQ(dialogs.size(), 1);
        dialogs.first()->parentWidget()->close();
    });
    emit list->fgList()->dblClick();
    // Still only the first result window, so the cancelled run opened nothing.
    EXPECT_EQ(children<DataWindow>().size(), 1);
    EXPECT_EQ(frame->windowTitle(), caption);
}

TEST_F(GridReportsFrameTest, TheDesignerIsAChildThatGoesWithItsResultWindow)
{
    // With OK clicked on the default of 1, the run returns all three rows.
    frmGridReports *list = openList();
    ASSERT_TRUE(list);
    QTimer::singleShot(0, [&] {
        frmUserParm *p = children<frmUserParm>().value(0);
        ASSERT_TRUE(p);
        p->cmdOK_Click();
    });
    list->fgList()->select(1, 2);
    emit list->fgList()->dblClick();
    DataWindow *w = children<DataWindow>().value(0);
    ASSERT_TRUE(w);
    w->toolbarButton(QStringLiteral("ViewReport"))->trigger();
    QList<frmGridDesigner *> designers = children<frmGridDesigner>();
    ASSERT_EQ(designers.size(), 1);
    // QPointer becomes null when the designer is destroyed, which the final checks rely on.
    QPointer<frmGridDesigner> designer = designers.first();
    EXPECT_EQ(designer->parentWidget()->windowTitle(), "Grid Designer");
    EXPECT_TRUE(saveScreenshot(frame, QStringLiteral("grid-designer-in-frame.png")));
    w->parentWidget()->close();
    // Closing the subwindow can schedule deletions with deleteLater, so deferred deletes are
    // flushed before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // The designer opened from the result window must be gone once that window is closed.
    EXPECT_FALSE(designer);
    EXPECT_TRUE(children<frmGridDesigner>().isEmpty());
}
