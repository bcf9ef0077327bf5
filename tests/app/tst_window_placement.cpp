// Where and how large the program's windows open, and where the focus goes when
// one closes: the frame's one placement for every child window and dialog.
#include "CodeEditor.h"
#include "DataWindow.h"
#include "DialogPlacement.h"
#include "EventWait.h"
#include "FormulaHelper.h"
#include "G.h"
#include "HelpWindow.h"
#include "MainFrameTest.h"
#include "OdbcExec.h"
#include "Ombrix40MainMod.h"
#include "PostedEvents.h"
#include "ResultWindows.h"
#include "RunnerWindows.h"
#include "ScriptedUserPrompt.h"
#include "SharedCommands.h"
#include "SharedMenus.h"
#include "frmDocument.h"
#include "frmGridReportSave.h"
#include "frmMain.h"
#include "frmQueryDiagram.h"
#include "frmReportRouter.h"
#include "ombEditorCls.h"
#include <ombRuntime/Commands.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

using namespace Ombrix40MainMod;

namespace {

class WindowPlacementTest : public MainFrameTest
{
protected:
    WindowPlacementTest()
        : MainFrameTest(QSize(1200, 860))
    {
    }
    void prepareDatabase() override
    {
        OdbcExec db(connectionString());
        QStringList sql { "create table ITEMS (ID integer primary key, NAME varchar(20), PRICE numeric(9,2), "
                          "CREATED date, NOTE varchar(40))" };
        for (int i = 1; i <= 40; ++i)
            sql << QString("insert into ITEMS values (%1, 'item %1', %2, '2026-01-%3', 'note')")
                       .arg(i)
                       .arg(i * 1.5)
                       .arg(1 + i % 28, 2, 10, QChar('0'));
        ASSERT_TRUE(db.execAll(sql)) << db.lastError().toStdString();
        if (!EditorAssist)
            EditorAssist = new ombEditorCls(QCoreApplication::applicationDirPath());
    }
    void registerWindows() override
    {
        RunnerWindows::registerWindows(&registrations);
        ResultWindows::registerWindows(&registrations);
        frmDocument::registerWindow(&registrations);
        frmQueryDiagram::registerWindow(&registrations);
    }
    void TearDown() override
    {
        for (frmDocument *doc : children<frmDocument>())
            doc->editor()->setModified(false);
        MainFrameTest::TearDown();
    }

    QSize workspace() const { return frame->mdiArea()->viewport()->size(); }
    void expectInsideWorkspace(QMdiSubWindow *sub, const char *what)
    {
        const QRect area(QPoint(0, 0), workspace());
        EXPECT_TRUE(area.contains(sub->geometry())) << what;
    }
    void expectShowsItsContent(QMdiSubWindow *sub, const char *what)
    {
        EXPECT_GE(sub->width(), std::min(sub->sizeHint().width(), workspace().width())) << what;
        EXPECT_GE(sub->height(), std::min(sub->sizeHint().height(), workspace().height())) << what;
    }
    DataWindow *runQueryIn(frmDocument *doc)
    {
        doc->editor()->setText("select ID, NAME, PRICE, CREATED, NOTE from ITEMS order by ID;\n");
        doc->editor()->setCaret(0, 3);
        const int before = int(children<DataWindow>().size());
        doc->ExecuteCurrentStatement();
        QCoreApplication::processEvents();
        const auto results = children<DataWindow>();
        return results.size() > before ? results.last() : nullptr;
    }
    frmDocument *newEditor()
    {
        frame->findChild<QMenu *>("mnuFile")->findChild<QAction *>("mnuFileNew")->trigger();
        QCoreApplication::processEvents();
        return children<frmDocument>().value(children<frmDocument>().size() - 1);
    }
    void settle() { handlePostedEvents(); }
    QStringList windowMenuEntries()
    {
        QMenu *menu = frame->findChild<QMenu *>("mnuWindow");
        emit menu->aboutToShow();
        QStringList out;
        bool after = false;
        for (QAction *a : menu->actions()) {
            if (after)
                out << a->text();
            if (a->objectName() == "mnuWindowListSep")
                after = true;
        }
        return out;
    }
};

} // namespace

TEST(OpeningSizeTest, AChildShowsItsContentAndADataWindowAShareOfTheWorkspace)
{
    QMdiArea area;
    area.resize(1000, 700);
    auto *dialogLike = area.addSubWindow(new QLabel("a long caption that needs its room to be read"));
    dialogLike->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialogLike->resize(60, 40);
    const QSize d = frmMain::openingSize(dialogLike, QSize(1000, 700));
    EXPECT_GE(d.width(), dialogLike->sizeHint().width());
    EXPECT_LT(d.width(), 600); // a dialog is not blown up

    auto *data = area.addSubWindow(new QLabel("x"));
    data->resize(276, 276);
    EXPECT_EQ(frmMain::openingSize(data, QSize(1000, 700)), QSize(600, 420));
    // Never more than the workspace, whatever the window asked for.
    data->resize(3000, 2000);
    EXPECT_EQ(frmMain::openingSize(data, QSize(1000, 700)), QSize(1000, 700));
}

TEST(DialogPlacementTest, ADialogOpensAtItsHintInsideTheScreen)
{
    const QRect screen(0, 0, 1280, 1024);
    const struct
    {
        QRect current;
        QSize hint;
        QRect expected;
    } cases[] = {
        { { 100, 100, 188, 92 }, { 400, 220 }, { 100, 100, 400, 220 } }, // clipped title and buttons
        { { 900, 800, 600, 400 }, { 300, 200 }, { 680, 624, 600, 400 } }, // half off the screen
        { { -300, -50, 200, 100 }, { 100, 50 }, { 0, 0, 200, 100 } },
        { { 10, 10, 2000, 1500 }, { 100, 50 }, { 0, 0, 1280, 1024 } }, // larger than the screen
    };
    for (const auto &c : cases)
        EXPECT_EQ(DialogPlacement::placed(c.current, c.hint, QSize(), screen), c.expected) << c.current.x();
}

TEST_F(WindowPlacementTest, AResultWindowOpensLargeAndClosingWindowsReturnsToTheirOpener)
{
    frmDocument *first = newEditor();
    frmDocument *second = newEditor();
    ASSERT_TRUE(first && second && first != second);
    settle();
    ASSERT_EQ(frame->mdiArea()->activeSubWindow(), subOf(second));

    DataWindow *result = runQueryIn(second);
    ASSERT_NE(result, nullptr);
    settle();
    QMdiSubWindow *resultSub = subOf(result);
    ASSERT_NE(resultSub, nullptr);
    EXPECT_GE(resultSub->width(), workspace().width() / 2);
    EXPECT_GE(resultSub->height(), workspace().height() / 2);
    expectInsideWorkspace(resultSub, "result window");
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), resultSub);
    shot("placement-result.png");

    // A property sheet opened from the result window shows its rows.
    result->menuAction("mnuDWCommandProperties")->trigger();
    settle();
    QMdiSubWindow *sheetSub = frame->mdiArea()->activeSubWindow();
    ASSERT_NE(sheetSub, nullptr);
    ASSERT_NE(qobject_cast<G *>(sheetSub->widget()), nullptr);
    expectShowsItsContent(sheetSub, "command properties");
    expectInsideWorkspace(sheetSub, "command properties");
    EXPECT_GE(sheetSub->height(), workspace().height() / 2);
    shot("placement-command-properties.png");
    EXPECT_EQ(frame->openerOf(sheetSub), resultSub);

    // Closing the sheet returns to the result window, closing that to the
    // editor that ran it, not to the first editor.
    sheetSub->close();
    settle();
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), resultSub);
    resultSub->close();
    settle();
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), subOf(second));

    // Closed windows are gone from the Window menu.
    const QStringList entries = windowMenuEntries();
    EXPECT_EQ(entries.size(), 2) << entries.join(" | ").toStdString();
    for (const QString &e : entries)
        EXPECT_FALSE(e.contains("Object Properties")) << e.toStdString();
}

TEST_F(WindowPlacementTest, FieldInformationAndTheQueryDiagramShowTheirContent)
{
    frmDocument *doc = newEditor();
    ASSERT_NE(doc, nullptr);
    DataWindow *result = runQueryIn(doc);
    ASSERT_NE(result, nullptr);
    result->menuAction("mnuDWFieldInformation")->trigger();
    settle();
    QMdiSubWindow *fields = frame->mdiArea()->activeSubWindow();
    ASSERT_NE(fields, nullptr);
    expectShowsItsContent(fields, "field information");
    expectInsideWorkspace(fields, "field information");
    shot("placement-field-information.png");
    fields->close();
    settle();
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), subOf(result));

    auto *diagram = new frmQueryDiagram;
    diagram->Show();
    settle();
    QMdiSubWindow *diagramSub = subOf(diagram);
    ASSERT_NE(diagramSub, nullptr);
    EXPECT_GE(diagramSub->width(), workspace().width() / 2);
    EXPECT_GE(diagramSub->height(), workspace().height() / 2);
    expectInsideWorkspace(diagramSub, "query diagram");
    shot("placement-query-diagram.png");
}

TEST_F(WindowPlacementTest, DialogsOpenAtTheirHintInsideTheScreen)
{
    const QRect available = frame->screen()->availableGeometry();
    frmReportRouter router(frame);
    router.show();
    settle();
    EXPECT_GE(router.width(), router.sizeHint().width());
    EXPECT_GE(router.height(), router.sizeHint().height());
    EXPECT_TRUE(available.contains(router.geometry()));
    // The whole title can be read in the title bar.
    EXPECT_GT(router.width(), router.fontMetrics().horizontalAdvance(router.windowTitle()) + 60);
    QDir().mkpath(QDir::currentPath() + "/artifacts");
    router.grab().save(QDir::currentPath() + "/artifacts/placement-report-router.png");
    router.close();

    frmGridReportSave save;
    save.move(available.right() - 100, available.bottom() - 100);
    save.Show();
    settle();
    EXPECT_TRUE(available.contains(save.geometry()))
        << save.geometry().x() << "," << save.geometry().y() << " " << save.width() << "x" << save.height();
    EXPECT_GE(save.width(), std::min(save.sizeHint().width(), available.width()));
    save.grab().save(QDir::currentPath() + "/artifacts/placement-grid-report-save.png");
    save.close();
}

TEST_F(WindowPlacementTest, AWindowKeepsTheSizeItGaveItselfAndTheFormulaEditorHasACloseBox)
{
    // A window without a maximise key sized in its constructor keeps that size.
    auto *sized = new QLabel("messages");
    sized->resize(682, 212);
    QMdiSubWindow *sub = frame->addChild(sized);
    sub->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    sub->show();
    settle();
    EXPECT_GE(sized->width(), 682);
    EXPECT_GE(sized->height(), 212);
    expectInsideWorkspace(sub, "sized window");
    sub->close();

    // One that shows rows (the job log viewer: a grid, no maximise key) opens at
    // a good share of the workspace, not at 260 x 250.
    auto *log = new QWidget;
    auto *rows = new QTableWidget(30, 6, log);
    rows->move(0, 0);
    log->resize(260, 250);
    QMdiSubWindow *logSub = frame->addChild(log);
    logSub->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    logSub->show();
    settle();
    EXPECT_GE(logSub->width(), workspace().width() / 2);
    EXPECT_GE(logSub->height(), workspace().height() / 2);
    expectInsideWorkspace(logSub, "rows window");
    logSub->close();

    FormulaHelper *formula = FormulaHelper::ShowFormulaHelper();
    ASSERT_NE(formula, nullptr);
    settle();
    QMdiSubWindow *formulaSub = subOf(formula);
    ASSERT_NE(formulaSub, nullptr);
    // The title bar draws its close key only with the system menu.
    EXPECT_TRUE(formulaSub->windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(formulaSub->windowFlags() & Qt::WindowCloseButtonHint);
    expectShowsItsContent(formulaSub, "formula editor");
    shot("placement-formula-editor.png");
    formulaSub->close();
    settle();
}

TEST_F(WindowPlacementTest, CtrlF4ClosesTheActiveChildAndF4AloneIsTheEditorsQuickPick)
{
    frmDocument *first = newEditor();
    frmDocument *second = newEditor();
    ASSERT_TRUE(first && second);
    DataWindow *result = runQueryIn(second);
    ASSERT_NE(result, nullptr);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, eventwait::kLimitMs));
    settle();

    // In a result window: it closes, and its editor is active again.
    ASSERT_EQ(frame->mdiArea()->activeSubWindow(), subOf(result));
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_F4, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(children<DataWindow>().isEmpty());
    ASSERT_EQ(frame->mdiArea()->activeSubWindow(), subOf(second));

    // In the SQL editor: the editor closes and no quick-pick message shows
    // (an unscripted question would fail the test).
    second->editor()->setModified(false);
    second->editor()->setFocus();
    settle();
    focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_F4, Qt::ControlModifier);
    settle();
    ASSERT_EQ(children<frmDocument>().size(), 1);
    EXPECT_EQ(children<frmDocument>().first(), first);

    // F4 alone is still the quick pick.
    ScriptedUserPrompt prompt;
    prompt.answer(UserPrompt::Ok);
    first->editor()->setFocus();
    settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    settle();
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_EQ(prompt.questions().first().text, "You have not selected any tables for quick pick!");
    EXPECT_EQ(children<frmDocument>().size(), 1);
}

TEST_F(WindowPlacementTest, CommandsThatNeedTheHostAreDisabledWithTheReasonInGenericMode)
{
    ASSERT_FALSE(session->AS400SpecificMode());
    // Available as far as the registry goes: only the mode keeps them off.
    Commands::registerHandler(
        CommandId::ShowQuery400List, [] {}, &registrations);
    Commands::registerHandler(
        CommandId::ShowQuickPickSetup, [] {}, &registrations);
    Commands::refresh();
    frmDocument *doc = newEditor();
    ASSERT_NE(doc, nullptr);
    settle();
    QMenu *tools = nullptr;
    for (QAction *a : frame->menuBar()->actions())
        if (a->menu() && a->menu()->objectName() == "mnuTools")
            tools = a->menu();
    ASSERT_NE(tools, nullptr);
    emit tools->aboutToShow();
    QAction *retrieve = SharedMenus::findItem({ tools }, "mnuToolsRetrieveQuery400");
    ASSERT_NE(retrieve, nullptr);
    EXPECT_FALSE(retrieve->isEnabled());
    EXPECT_EQ(retrieve->toolTip(), SharedMenus::needsHostText());
    EXPECT_TRUE(tools->toolTipsVisible());

    for (QAction *a : { doc->toolbarButton("AS400Debug"), doc->menuAction("mnuFileSaveToMember") }) {
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        EXPECT_EQ(a->toolTip(), SharedMenus::needsHostText());
        // The window's own refresh does not bring them back.
        a->setEnabled(true);
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    }
    // Pressing the key does nothing (no host command goes out, nothing is asked).
    QTest::keyClick(doc->editor(), Qt::Key_M, Qt::ControlModifier);
    settle();
    // Left to the catalog model: a command that works in both modes stays enabled.
    EXPECT_TRUE(Commands::available(CommandId::ShowQuickPickSetup));
}

TEST_F(WindowPlacementTest, TheSameItemsWorkInAs400Mode)
{
    session->setAS400SpecificMode(true);
    frmDocument *doc = newEditor();
    ASSERT_NE(doc, nullptr);
    settle();
    QAction *debug = doc->toolbarButton("AS400Debug");
    ASSERT_NE(debug, nullptr);
    EXPECT_TRUE(debug->isEnabled());
    EXPECT_NE(debug->toolTip(), SharedMenus::needsHostText());
    session->setAS400SpecificMode(false);
}

TEST_F(WindowPlacementTest, EveryWindowWithAHelpItemHasItsOwnPageInTheHelpWindow)
{
    const QString index = QDir(QCoreApplication::applicationDirPath()).filePath("help/index.html");
    ASSERT_TRUE(QFileInfo::exists(index));
    SharedCommands::setHelpFile(index);
    // The nine windows that carry the Help menu (the frame has the contents page).
    for (const char *name : { "frmDocument", "DataWindow", "FormulaHelper", "fBindParms", "frmProcedureEditor",
             "CodeWindow", "ColumnsExplorer", "frmQueryDiagram" }) {
        QWidget w;
        w.setObjectName(name);
        const QString page = SharedCommands::helpPageFor(&w);
        EXPECT_NE(page, index) << name;
        QFile f(page);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        const QString text = QString::fromUtf8(f.readAll());
        // What it does, its keys and its menus, and a way back to the contents.
        EXPECT_TRUE(text.contains("<h2>Keys</h2>")) << name;
        EXPECT_TRUE(text.contains("<h2>Menus")) << name;
        EXPECT_TRUE(text.contains("href=\"index.html\"")) << name;
        EXPECT_TRUE(QFile(index).open(QIODevice::ReadOnly));
    }

    // Help from an SQL editor opens the editor's page in the program's help window.
    frmDocument *doc = newEditor();
    ASSERT_NE(doc, nullptr);
    settle();
    SharedCommands::ShowHelpContents();
    settle();
    auto *help = frame->findChild<HelpWindow *>("frmHelp");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->browser()->toPlainText().contains("SQL Editor"));
    EXPECT_TRUE(help->browser()->toPlainText().contains("quick pick"));
    // Contents leads to the contents page.
    help->findChild<QAction *>("HelpHome")->trigger();
    EXPECT_TRUE(help->browser()->toPlainText().contains("Logging on"));
    // No desktop browser here: its keys are off and say why.
    QAction *browser = help->findChild<QAction *>("HelpBrowser");
    ASSERT_NE(browser, nullptr);
    EXPECT_FALSE(HelpWindow::browserAvailable());
    EXPECT_FALSE(browser->isEnabled());
    EXPECT_TRUE(browser->toolTip().contains("No desktop browser"));
    shot("help-sql-editor.png");
    SharedCommands::setHelpFile(QString());
}

TEST_F(WindowPlacementTest, InABatchTheParameterDialogOpensInFrontOfTheEditor)
{
    frmDocument *doc = newEditor();
    ASSERT_NE(doc, nullptr);
    doc->editor()->setText("select ID from ITEMS where ID < 3;\nselect NAME from ITEMS where ID = ?;\n");
    doc->editor()->setCaret(0, 0);
    doc->ExecuteAllFromPos();
    // The batch stops at the statement with a marker and opens its dialog.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QMdiSubWindow *a = frame->mdiArea()->activeSubWindow();
            return a && a->widget() && QByteArray(a->widget()->metaObject()->className()) == "fBindParms";
        },
        eventwait::kLimitMs))
        << "the parameter dialog did not become the active window";
    QMdiSubWindow *active = frame->mdiArea()->activeSubWindow();
    ASSERT_NE(active, nullptr);
    EXPECT_STREQ(active->widget()->metaObject()->className(), "fBindParms");
    expectShowsItsContent(active, "parameter dialog");
    expectInsideWorkspace(active, "parameter dialog");
    // Laid out at a fixed size: the window is not stretched beyond it.
    EXPECT_LE(active->width(), active->widget()->width() + 40);
    // On top of every other child, where the user can see it.
    const QList<QMdiSubWindow *> stacked = frame->mdiArea()->subWindowList(QMdiArea::StackingOrder);
    ASSERT_FALSE(stacked.isEmpty());
    EXPECT_EQ(stacked.last(), active);
    shot("placement-parameter-dialog.png");
    active->close();
    settle();
}
