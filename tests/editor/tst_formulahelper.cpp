/*
 * Tests for the formula helper window, run against an SQLite database reached through ODBC. SetUp
 * creates a customer table, opens the session's main connection and installs an ombEditorCls as
 * the global EditorAssist. It then registers and runs the show command, so each test starts with
 * the window that FormulaHelper::instance() returns. Tests drive that window through its
 * accessors, menu actions and click handlers, then compare grid cells, editor text and caret,
 * clipboard text and the shared error display's last message. TearDown undoes SetUp in reverse
 * order, so no window, global pointer or open connection is left for the next test.
 */
#include "CatalogModel.h"
#include "CodeEditor.h"
#include "EditorTestHelpers.h"
#include "ErrDisplay.h"
#include "EventWait.h"
#include "FlexGrid.h"
#include "FormulaHelper.h"
#include "LibDef.h"
#include "OdbcExec.h"
#include "Ombrix40MainMod.h"
#include "ScopedSession.h"
#include "SqliteOdbcTest.h"
#include "TableDef.h"
#include "frmMain.h"
#include "ombEditorCls.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/Commands.h>
#include <ombRuntime/Twips.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Reads the operation and description the shared error display holds, paired so one EXPECT_EQ
// checks both.
QPair<QString, QString> shownError()
{
    return { errOperation(), errDescription() };
}

class FormulaHelperTest : public SqliteOdbcTest
{
protected:
    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        // The catalog model is reset here and again in TearDown, so catalog state is not carried
        // from one test into the next.
        CatalogModel::Reset();
        // Unloaded first so shownError() reports only errors raised during this test.
        ErrDisplay::unload();
        OdbcExec db(connectionString());
        // A fatal failure inside SetUp keeps the test body from running, and the driver's last
        // error is printed with it.
        ASSERT_TRUE(db.execAll({ "create table customer (cust_no integer not null, cust_name varchar(40), "
                                 "city char(20), credit numeric(11,2) default 0)" }))
            << db.lastError().toStdString();
        const AdoConnectionPtr main = AdoConnection::create();
        main->Open(connectionString());
        session->setMainConnection(main);
        assist = std::make_unique<ombEditorCls>();
        // EditorAssist is a global raw pointer, so TearDown clears it before the object it points
        // to is destroyed.
        Ombrix40MainMod::EditorAssist = assist.get();
        // The registration belongs to the fixture's registrations object and ends when the fixture
        // is destroyed.
        FormulaHelper::registerCommand(&registrations);
        Commands::run(CommandId::ShowFormulaHelper);
        w = FormulaHelper::instance();
        ASSERT_TRUE(w);
        // Fatal reporting makes any inconsistency in the columns grid's model stop the test at the
        // moment it happens.
        tester = std::make_unique<QAbstractItemModelTester>(
            w->columnsGrid()->gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    void TearDown() override
    {
        // The tester watches the grid's model, which is destroyed along with the window on the
        // next line, so the tester has to go first.
        tester.reset();
        // w is a QPointer; if the window is already gone, data() is null and deleting null does
        // nothing.
        delete w.data();
        Ombrix40MainMod::EditorAssist = nullptr;
        assist.reset();
        CatalogModel::Reset();
        // The connection is closed only while its state is nonzero, that is, only while it is
        // open.
        if (session->MainConnection()->State())
            session->MainConnection()->Close();
        ErrDisplay::unload();
        SqliteOdbcTest::TearDown();
    }
    // Fills in the library and table fields the same way a user would, then clicks the refresh
    // button it finds by object name.
    void refresh(const QString &library, const QString &table)
    {
        w->libraryList()->setEditText(library);
        w->tableName()->setText(table);
        QTest::mouseClick(w->findChild<QPushButton *>("cmdColumnsRefresh"), Qt::LeftButton);
    }
    // Collects column c from row 1 to the last row, leaving out header row 0.
    QStringList column(int c)
    {
        QStringList out;
        for (int r = 1; r < w->columnsGrid()->rows(); ++r)
            out << w->columnsGrid()->textMatrix(r, c);
        return out;
    }

    QObject registrations;
    ScopedSession session;
    std::unique_ptr<ombEditorCls> assist;
    // A QPointer goes null when the window is deleted, so code that tests w never uses a dangling
    // window.
    QPointer<FormulaHelper> w;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

void flushEvents()
{
    // Deferred deletions are delivered first, so windows removed with deleteLater are gone before
    // the remaining posted events, such as layouts, are processed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

TEST_F(FormulaHelperTest, OneWindowWithTheDesignsControlsAndMenus)
{
    EXPECT_EQ(w->windowTitle(), "Formula Editor");
    // Running the command again returns the same instance, so the window exists at most once.
    Commands::run(CommandId::ShowFormulaHelper);
    EXPECT_EQ(FormulaHelper::instance(), w.data());
    for (const char *name : { "SSTab1", "ColumnFunctions", "ColumnFuns", "LibraryList", "txtTableName",
             "cmdColumnsRefresh", "fgColumns", "Label1", "rtfText" })
        EXPECT_TRUE(w->findChild<QWidget *>(name)) << name;
    EXPECT_EQ(w->libraryList()->count(), 1) << "SQLite has the one library <Default>";
    EXPECT_EQ(w->libraryList()->itemText(0), "<Default>");
    omb::FlexGrid *g = w->columnsGrid();
    ASSERT_EQ(g->cols(), 10);
    EXPECT_EQ(g->textMatrix(0, 0), " Column Name ");
    // Widths are checked against the computed expressions: 13*114+342 = 1824 for column 0 and
    // 10*114+342 = 1482 for column 6.
    EXPECT_EQ(g->colWidth(0), 13 * 114 + 342);
    EXPECT_EQ(g->colWidth(6), 10 * 114 + 342);
    for (const char *name : { "mnuFileNew", "mnuFileSave", "mnuFilePrint" })
        EXPECT_FALSE(w->menuAction(name)->isEnabled()) << name;
    EXPECT_TRUE(w->menuAction("mnuFormulaLimitDrag")->isChecked());
    EXPECT_FALSE(w->menuAction("mnuFormulaIncludeAlias")->isChecked());
    QStringList titles;
    for (QMenu *m : w->menus())
        titles << m->title();
    EXPECT_FALSE(titles.contains("&Statement"));
    EXPECT_TRUE(titles.contains("&Formula"));
}

TEST_F(FormulaHelperTest, FunctionClassesListTheirEntriesAndADoubleClickInsertsTheReplacement)
{
    const QStringList classes = assist->TTClasses();
    ASSERT_GE(classes.size(), 2);
    ASSERT_EQ(w->functionClasses()->count(), classes.size());
    EXPECT_EQ(w->functionClasses()->currentText(), classes[0]);
    QStringList shown;
    for (int i = 0; i < w->functionList()->count(); ++i)
        shown << w->functionList()->item(i)->text();
    EXPECT_EQ(shown, assist->ItemsInClass(classes[0]));

    // Choosing the second class twice and then going back to the first shows that each click
    // replaces the list rather than adding to it.
    for (const QString &cls : { classes[1], classes[1], classes[0] }) {
        w->functionClasses()->setCurrentText(cls);
        w->ColumnFunctions_Click();
        EXPECT_EQ(w->functionList()->count(), assist->ItemsInClass(cls).size()) << cls.toStdString();
    }

    // Every class's first entry inserts its replacement at the caret, which ends after it.
    for (const QString &cls : classes) {
        w->functionClasses()->setCurrentText(cls);
        w->ColumnFunctions_Click();
        // A class with no entries has nothing to double-click, so it is skipped.
        if (w->functionList()->count() == 0)
            continue;
        w->editor()->setText("x = ");
        w->editor()->setCaret(0, 4);
        w->functionList()->setCurrentRow(0);
        w->ColumnFuns_DblClick();
        const QString replacement = assist->GetReplaceMentText(w->functionList()->item(0)->text());
        EXPECT_EQ(w->editor()->text(), "x = " + replacement) << cls.toStdString();
        if (!replacement.contains('\n')) {
            EXPECT_EQ(w->editor()->selectionRange(),
                (CodeRange { 0, 4 + int(replacement.size()), 0, 4 + int(replacement.size()) }));
        }
    }
}

// Covers a blank library, a blank table, an unknown table and an unknown library. Every case must
// show a user error and leave only the header row in the grid.
TEST_F(FormulaHelperTest, RefreshReportsMissingNamesAndAddsNoLibraryForAMistypedOne)
{
    const struct
    {
        const char *library;
        const char *table;
        const char *message;
    } cases[] = {
        { "   ", "customer", "You must select or enter a library and table name to retrieve columns." },
        { "<Default>", "  ", "You must enter a table name to retrieve columns." },
        { "<Default>", "nosuch", "Bad Library/Table Name" },
        { "NOSUCHLIB", "customer", "Bad Library/Table Name" },
    };
    const int libraries = GetLibraries().Count();
    for (const auto &c : cases) {
        // Cleared before each case, so the message being compared comes from that case's refresh
        // alone.
        ErrDisplay::unload();
        refresh(c.library, c.table);
        EXPECT_EQ(shownError(), qMakePair(QString("User Error"), QString(c.message))) << c.library << c.table;
        EXPECT_EQ(w->columnsGrid()->rows(), 1);
    }
    // The library count is unchanged, so a mistyped library name was not added as a new library.
    EXPECT_EQ(GetLibraries().Count(), libraries);
    EXPECT_FALSE(GetLibraries().Contains("NOSUCHLIB"));
}

TEST_F(FormulaHelperTest, RefreshListsTheColumnsAndADoubleClickInsertsTheName)
{
    // The padded name " customer " still finds the table.
    refresh("<Default>", " customer ");
    omb::FlexGrid *g = w->columnsGrid();
    ASSERT_EQ(g->rows(), 5);
    EXPECT_EQ(g->fixedRows(), 1);
    EXPECT_EQ(column(0), QStringList({ "cust_no", "cust_name", "city", "credit" }));
    EXPECT_EQ(column(1), QStringList({ "1", "2", "3", "4" }));
    // Column 5 is False for the not-null cust_no and True for the three other columns.
    EXPECT_EQ(column(5), QStringList({ "False", "True", "True", "True" }));
    EXPECT_EQ(column(8)[0], GetLibrary("<Default>")->Table("customer")->QualName() + ".cust_no");
    EXPECT_EQ(g->row(), 1);
    EXPECT_EQ(g->col(), 0);

    w->editor()->setText("select  from customer");
    w->editor()->setCaret(0, 7);
    // Row 2 is cust_name. It goes in at column 7, between the two blanks, so the caret ends at 7 +
    // 9 = 16.
    g->select(2, 0);
    w->fgColumns_DblClick();
    EXPECT_EQ(w->editor()->text(), "select cust_name from customer");
    EXPECT_EQ(w->editor()->selectionRange(), (CodeRange { 0, 16, 0, 16 }));
}

TEST_F(FormulaHelperTest, DragTextsFollowTheFormulaMenu)
{
    refresh("<Default>", "customer");
    omb::FlexGrid *g = w->columnsGrid();
    // Text placed in column 7 of cust_no's row becomes that column's alias, trimmed, once Include
    // Alias is turned on.
    g->setTextMatrix(1, 7, "  Customer number ");
    // The selection runs from row 2 back to row 1, yet the drag text lists the rows in ascending
    // order, joined by " ,\r\n".
    g->select(2, 0, 1, 7);
    EXPECT_EQ(w->dragText(), "cust_no ,\r\ncust_name");
    w->menuAction("mnuFormulaIncludeAlias")->trigger();
    // Only cust_no has text in column 7, so only cust_no gets an AS clause.
    EXPECT_EQ(w->dragText(), "cust_no AS \"Customer number\" ,\r\ncust_name");
    g->select(3, 0);
    EXPECT_EQ(w->dragText(), "city");
    // Limit Drag starts checked, so this trigger turns it off. After that the drag text is the
    // grid's clipboard text for the block: tabs between cells and \r between rows.
    w->menuAction("mnuFormulaLimitDrag")->trigger();
    g->select(1, 0, 2, 1);
    EXPECT_EQ(w->dragText(), g->gridModel()->clipText({ 1, 0, 2, 1 }));
    EXPECT_EQ(w->dragText(), "cust_no\t1\rcust_name\t2");

    // A right-button press arms; a move far and late enough drags, once.
    QStringList dragged;
    // The real drag is swapped for a recorder. The recorder also checks that the grid is disabled
    // while a drag is in progress.
    w->setDragStarter([&dragged, g](const QString &text) {
        EXPECT_FALSE(g->isEnabled());
        dragged << text;
    });
    QWidget *viewport = g->viewport();
    // A left-button press must not arm a drag; only a right-button press does.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(w->dragArmed());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(5, 5));
    // A move before the drag's delay has passed: whether it came that soon is
    // read from a clock started before the press, so a press and move that a
    // busy machine kept apart longer than the delay are tried again, never
    // judged as early.
    QElapsedTimer sincePress;
    ASSERT_TRUE(eventwait::until([&] {
        // If the previous attempt left the drag armed, the button is released before pressing
        // again.
        if (w->dragArmed())
            QTest::mouseRelease(viewport, Qt::RightButton, {}, QPoint(5, 5));
        dragged.clear();
        sincePress.start();
        QTest::mousePress(viewport, Qt::RightButton, {}, QPoint(5, 5));
        EXPECT_TRUE(w->dragArmed());
        QMouseEvent move(QEvent::MouseMove, QPointF(40, 40), viewport->mapToGlobal(QPointF(40, 40)), Qt::NoButton,
            Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        // A value of 250 matches the boundary in ADragStartsOnlyLateAndFarEnough, where 249 ms is
        // too early and 250 ms can be due.
        return sincePress.elapsed() < 250;
    })) << "no press and move came within the drag's delay";
    EXPECT_TRUE(dragged.isEmpty()) << "too soon";
    // Past the delay (a wait that lasts at least this long, however busy the machine).
    QTest::qWait(300);
    QMouseEvent late(QEvent::MouseMove, QPointF(40, 40), viewport->mapToGlobal(QPointF(40, 40)), Qt::NoButton,
        Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &late);
    // Exactly one drag starts, the arm is cleared, and the grid is enabled again afterwards.
    EXPECT_EQ(dragged.size(), 1);
    EXPECT_FALSE(w->dragArmed());
    EXPECT_TRUE(g->isEnabled());
}

TEST_F(FormulaHelperTest, ADragStartsOnlyLateAndFarEnough)
{
    // (A null point would press the middle of the viewport.)
    QTest::mousePress(w->columnsGrid()->viewport(), Qt::RightButton, {}, QPoint(2, 2));
    ASSERT_TRUE(w->dragArmed());
    // dragDue takes twips, so the 2-pixel press is converted, and each case's offset is added to
    // that point.
    const QPoint press(int(omb::pixelsToTwips(2)), int(omb::pixelsToTwips(2)));
    const struct
    {
        qint64 ms;
        QPoint at;
        bool due;
    } cases[] = { { 249, { 10, 0 }, false }, { 250, { 9, 0 }, false }, { 250, { 5, 5 }, true },
        { 1000, { 0, -10 }, true }, { 250, { -3, -6 }, false } };
    for (const auto &c : cases) {
        EXPECT_EQ(w->dragDue(c.ms, press + c.at), c.due) << c.ms << " " << c.at.x() << "," << c.at.y();
    }
}

TEST_F(FormulaHelperTest, EditCommandsWorkOnTheEditorAndCopyOnTheGridWhenItHasTheFocus)
{
    refresh("<Default>", "customer");
    QClipboard *clipboard = QGuiApplication::clipboard();
    w->editor()->setText("abc def");
    w->editor()->setSelectionRange({ 0, 0, 0, 3 });
    w->editor()->setFocus();
    // The window is made active so that it, rather than another widget, receives the edit
    // commands.
    QApplication::setActiveWindow(w);
    w->mnuEditCopy_Click();
    EXPECT_EQ(clipboard->text(), "abc");
    // Cutting "abc" leaves " def". The caret then goes to column 4, the end of the line, so the
    // paste appends.
    w->mnuEditCut_Click();
    EXPECT_EQ(w->editor()->text(), " def");
    w->editor()->setCaret(0, 4);
    w->mnuEditPaste_Click();
    EXPECT_EQ(w->editor()->text(), " defabc");

    omb::FlexGrid *g = w->columnsGrid();
    g->select(1, 0, 2, 1);
    // Tab 1 is switched in first so the grid is visible and can take the focus.
    w->findChild<QTabWidget *>("SSTab1")->setCurrentIndex(1);
    g->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), g);
    w->mnuEditCopy_Click();
    EXPECT_EQ(clipboard->text(), "cust_no\t1\rcust_name\t2");
    // The clipboard is overwritten first, so the next check shows that Ctrl+C on the grid copied
    // again.
    clipboard->setText("x");
    QTest::keyClick(g, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "cust_no\t1\rcust_name\t2");
}

TEST_F(FormulaHelperTest, Screenshot)
{
    refresh("<Default>", "customer");
    w->findChild<QTabWidget *>("SSTab1")->setCurrentIndex(1);
    w->editor()->setText("cust_no * 2 + credit");
    // The layouts the change posted, done before the picture.
    flushEvents();
    // The pictures are written under artifacts in the current directory, which is created if it is
    // missing.
    const QString dir = QDir::currentPath() + "/artifacts";
    QDir().mkpath(dir);
    EXPECT_TRUE(w->grab().save(dir + "/formula-editor.png"));
    w->findChild<QTabWidget *>("SSTab1")->setCurrentIndex(0);
    // The layouts the change posted, done before the picture.
    flushEvents();
    EXPECT_TRUE(w->grab().save(dir + "/formula-editor-functions.png"));
}

TEST_F(FormulaHelperTest, InTheFrameAsAChildWindow)
{
    // The free-standing window is deleted first, so the next command creates a new window inside
    // the frame instead of returning the old one.
    delete w.data();
    flushEvents();
    auto *frame = new frmMain;
    // MainFrame is set before the command runs. It is cleared again before the frame is deleted,
    // and the child window is deleted before the frame.
    Ombrix40MainMod::MainFrame = frame;
    frame->resize(900, 600);
    frame->show();
    Commands::run(CommandId::ShowFormulaHelper);
    w = FormulaHelper::instance();
    ASSERT_TRUE(w);
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->isVisible());
    EXPECT_EQ(sub->windowTitle(), "Formula Editor");
    // The whole window fits the frame's area.
    EXPECT_TRUE(frame->findChild<QMdiArea *>()->viewport()->rect().contains(sub->geometry()));
    // The layouts the change posted, done before the picture.
    flushEvents();
    const QString dir = QDir::currentPath() + "/artifacts";
    QDir().mkpath(dir);
    EXPECT_TRUE(frame->grab().save(dir + "/formula-editor-in-frame.png"));
    Ombrix40MainMod::MainFrame = nullptr;
    delete w.data();
    delete frame;
}
