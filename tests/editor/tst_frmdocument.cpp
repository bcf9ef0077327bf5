#include "CodeEditor.h"
#include "EditorTestHelpers.h"
#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "IQuickPick.h"
#include "OdbcExec.h"
#include "Ombrix40MainMod.h"
#include "PostedEvents.h"
#include "RunnerWindows.h"
#include "SQLStmtRunner.h"
#include "ScopedSession.h"
#include "ScriptedUserPrompt.h"
#include "SharedMenus.h"
#include "SqliteOdbcTest.h"
#include "frmDocument.h"
#include "frmDocumentStatusBar.h"
#include "frmMain.h"
#include "ombEditorCls.h"
#include <ombRuntime/Commands.h>
#include <ombRuntime/WinColor.h>
#include <ombRuntime/Windows.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

using namespace Ombrix40MainMod;

namespace {

// A quick pick that answers from the test.
class ScriptedQuickPick : public IQuickPick
{
public:
    using Answer = std::function<QString(frmDocument *window, int top, int left)>;
    // Keeps the test's callback; Pick passes the window and position straight to it.
    explicit ScriptedQuickPick(Answer answer)
        : m_answer(std::move(answer))
    {
    }
    QString Pick(frmDocument *window, int top, int left) override { return m_answer(window, top, left); }

private:
    Answer m_answer;
};

// A window without a database: layout, panels, menus, the statement at the cursor.
class frmDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ErrDisplay::unload();
        doc = std::make_unique<frmDocument>();
        doc->show();
    }
    void TearDown() override
    {
        // The window is destroyed before the error display is unloaded.
        doc.reset();
        ErrDisplay::unload();
    }
    // The quick pick the window opens on F4 answers with answer.
    void registerQuickPick(ScriptedQuickPick::Answer answer)
    {
        // Each time the window asks for a quick pick, a new ScriptedQuickPick is created. It is
        // kept in pickers, so the returned raw pointer stays valid until the fixture is destroyed.
        Windows::registerFactory<IQuickPick>(
            [this, answer]() -> IQuickPick * {
                pickers.push_back(std::make_unique<ScriptedQuickPick>(answer));
                return pickers.back().get();
            },
            &registrations);
    }
    // Lists the action cell, column 1, of every history row below the header.
    QStringList historyActions() const
    {
        QStringList out;
        for (int r = 1; r < doc->history().rowCount(); ++r)
            out << doc->history().cellText(r, 1);
        return out;
    }

    // What the test registers goes with it.
    QObject registrations;
    std::vector<std::unique_ptr<ScriptedQuickPick>> pickers;
    ScopedSession session;
    std::unique_ptr<frmDocument> doc;
};

TEST_F(frmDocumentTest, ANewWindowShowsItsInitialPanelsAndAnEmptyHistory)
{
    EXPECT_EQ(doc->FormType(), 1);
    EXPECT_EQ(doc->windowTitle(), "Unnamed Document...");
    EXPECT_TRUE(doc->FileName().isEmpty());
    const char *texts[] = { "1", "1", "Ready!", "0.000", "0.000", "0.000", "0.000", "0.000", "CAPS", "INS" };
    const char *hover[] = { "Row", "Col", "Last Action", "Prep Time", "Execute/First Fetch", "Records Per Second",
        "Records Effected/Retrieved", "Total Time", "Caps Lock", "Insert" };
    // Panels are numbered from 1 to 10, so texts[i - 1] and hover[i - 1] give the values expected
    // for panel i.
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(doc->panelText(i), texts[i - 1]) << i;
        EXPECT_EQ(doc->statusBarControl()->panelToolTip(i), hover[i - 1]) << i;
    }
    omb::FlexGrid *grid = doc->historyGrid();
    QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(grid->rows(), 1);
    ASSERT_EQ(grid->cols(), 3);
    EXPECT_EQ(grid->textMatrix(0, 0), "Time");
    EXPECT_EQ(grid->textMatrix(0, 1), "Action");
    EXPECT_EQ(grid->textMatrix(0, 2), "Data");
    EXPECT_EQ(grid->colAlignment(0), omb::flex::AlignCenterTop);
    EXPECT_EQ(grid->colAlignment(1), omb::flex::AlignCenterTop);
    EXPECT_EQ(grid->colAlignment(2), omb::flex::AlignLeftTop);

    // Controls by their design names, the toolbar in its order.
    EXPECT_TRUE(doc->findChild<CodeEditor *>("rtfTexT"));
    EXPECT_TRUE(doc->findChild<QToolBar *>("tbToolBar"));
    QStringList keys;
    for (QAction *a : doc->toolBar()->actions())
        if (!a->isSeparator())
            keys << a->objectName();
    EXPECT_EQ(keys.join(','),
        "New,Open,Save,Print,Cut,Copy,Paste,Find,Undo,Redo,RecordMacro,FormulaHelper,"
        "Execute,AS400Debug,JobLogViewer,Catalogue,QueryWizard");
    EXPECT_EQ(doc->toolbarButton("Redo")->toolTip(), "Redo last edit");
    EXPECT_TRUE(doc->toolbarButton("AS400Debug")->isCheckable());

    // Menus: the editor's own, then the shared ones; the "SQL Editor" item is off here.
    QStringList titles;
    for (QMenu *m : doc->menus())
        titles << m->title();
    EXPECT_EQ(titles.join(','), "&File,&Edit,&Tools,&Statement,En&vironment,&Window,&Help");
    EXPECT_FALSE(doc->menuAction("mnuToolsSQLEditor")->isEnabled());
    QAction *output = doc->menuAction("mnuStatementOutput");
    ASSERT_TRUE(output);
    EXPECT_TRUE(output->isChecked());
    // The output item starts checked, and one trigger unchecks it.
    output->trigger();
    EXPECT_FALSE(output->isChecked());
    EXPECT_EQ(doc->menuAction("mnuStatementExecute")->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_TRUE(doc->menuAction("mnuStatementExecute")->isEnabled());
    // The file, print, member and edit commands are attached by the window itself.
    for (const char *name : { "mnuFileOpen", "mnuFileSave", "mnuFileSaveAs", "mnuFileSaveToMember", "mnuFilePrint",
             "mnuEditCut", "mnuEditUndo" }) {
        ASSERT_TRUE(doc->menuAction(name)) << name;
        EXPECT_TRUE(doc->menuAction(name)->isEnabled()) << name;
    }
    // Items whose windows come later are there, waiting.
    ASSERT_TRUE(doc->menuAction("mnuStatementCreateReport"));
    EXPECT_FALSE(doc->menuAction("mnuStatementCreateReport")->isEnabled());
    EXPECT_FALSE(doc->menuAction("mnuStatementExportWizard")->isEnabled());
    EXPECT_TRUE(doc->menuAction("mnuStatementWrapVB")->isEnabled());
    EXPECT_TRUE(doc->menuAction("mnuToolsSourceRetriever"));
    EXPECT_TRUE(doc->menuAction("mnuToolsQuickPickSetup"));
}

TEST_F(frmDocumentTest, StatementMenuItemsCarryTheirDesignNames)
{
    const struct
    {
        const char *name;
        const char *caption;
    } items[] = {
        { "mnuStatementWrapVB", "Break Statement for VB" },
        { "mnuStatementClass", "Make .Net Class for Statement" },
        { "mnuStatementCreateADO", "&Create ADO Parameter Declaration" },
        { "mnuExport", "E&xport Current" },
        { "mnuStatmentExportXML", "&Output XML Recordset" },
        { "mnuStatementExportWizard", "&Wizard" },
        { "mnuStatementCreateASP", "&Create Active Server Page" },
        { "mnuStatement3DCreate", "Create 3D Spreadsheet" },
        { "mnuStatementDiagramCurrent", "&Diagram Current" },
        { "mnuStatementCreateReport", "&Create Report" },
    };
    for (const auto &item : items) {
        QAction *action = doc->menuAction(QString::fromLatin1(item.name));
        ASSERT_TRUE(action) << item.name;
        EXPECT_EQ(action->text(), QString::fromLatin1(item.caption)) << item.name;
    }
    // The export items sit in the "E&xport Current" submenu.
    QAction *exportItem = doc->menuAction(QStringLiteral("mnuExport"));
    // The export item carries a submenu, and the XML item is one of that submenu's actions.
    ASSERT_TRUE(exportItem->menu());
    EXPECT_TRUE(exportItem->menu()->actions().contains(doc->menuAction(QStringLiteral("mnuStatmentExportXML"))));
}

TEST_F(frmDocumentTest, StatusPanelsStayReadableInANarrowWindow)
{
    frmDocumentStatusBar *bar = doc->statusBarControl();
    doc->statusBarControl()->setPanelText(3, QStringLiteral("Last Statement Error..."));
    doc->statusBarControl()->setPanelText(7, QStringLiteral("123,456"));
    // The window is narrowed step by step from 1400 to 360 pixels. At each width, every visible
    // panel must sit inside the bar without overlapping another.
    for (int width : { 1400, 1000, 900, 800, 640, 480, 360 }) {
        doc->resize(width, 500);
        // Posted layout events are handled so the panels have their new geometry before it is
        // measured.
        handlePostedEvents();
        ASSERT_LE(bar->width(), width) << width;
        QList<QRect> shown;
        for (int i = 1; i <= frmDocumentStatusBar::PanelCount; ++i) {
            QLabel *panel = bar->panel(i);
            if (!panel->isVisible())
                continue;
            const QRect r = panel->geometry();
            EXPECT_TRUE(bar->rect().contains(r)) << width << " panel " << i;
            for (const QRect &other : shown)
                EXPECT_FALSE(r.intersects(other)) << width << " panel " << i;
            shown << r;
        }
        // Line, column and progress always show; a panel is either whole or hidden.
        for (int i : { 1, 2, 3 })
            EXPECT_TRUE(bar->panel(i)->isVisible()) << width << " panel " << i;
        const QFontMetrics fm(bar->panel(3)->font());
        // Panel 3 must stay wide enough to show "Ready!" in its own font at every width.
        EXPECT_GE(bar->panel(3)->width(), fm.horizontalAdvance("Ready!")) << width;
        if (width >= 1400) {
            for (int i = 1; i <= frmDocumentStatusBar::PanelCount; ++i)
                EXPECT_TRUE(bar->panel(i)->isVisible()) << width << " panel " << i;
        }
        if (width == 800) {
            // The counts of a run are what a user looks for first.
            EXPECT_TRUE(bar->panel(7)->isVisible());
            const QString dir = QDir::currentPath() + "/artifacts";
            QDir().mkpath(dir);
            EXPECT_TRUE(doc->grab().save(dir + "/sql-editor-800.png"));
        }
        // A hidden panel keeps its text for when there is room again.
        EXPECT_EQ(doc->panelText(7), "123,456");
    }
    // After widening again, every panel must reappear.
    doc->resize(1400, 500);
    handlePostedEvents();
    for (int i = 1; i <= frmDocumentStatusBar::PanelCount; ++i)
        EXPECT_TRUE(bar->panel(i)->isVisible()) << "wide again, panel " << i;
}

TEST_F(frmDocumentTest, CursorPositionShowsInPanelsOneAndTwo)
{
    doc->editor()->setText("select 1\nfrom x\nwhere a = 1;");
    doc->editor()->setCaret(2, 4);
    QApplication::processEvents();
    EXPECT_EQ(doc->panelText(1), "3");
    EXPECT_EQ(doc->panelText(2), "5");
    EXPECT_EQ(doc->LastSelection().startLine, 2);
    EXPECT_EQ(doc->LastSelection().startColumn, 4);
}

// One row of the statement table. markedLine is -1 when no line is marked, an empty errOperation
// means no error, and an empty errDescription means the description is not checked.
struct StmtCase
{
    const char *name;
    const char *text;
    int caretLine;
    const char *expected;
    int markedLine;
    const char *errOperation;
    const char *errDescription;
};

class GetSqlStmtTable : public frmDocumentTest, public ::testing::WithParamInterface<StmtCase>
{
};

TEST_P(GetSqlStmtTable, StatementAtTheCursor)
{
    const StmtCase &c = GetParam();
    doc->editor()->setText(QString::fromUtf8(c.text));
    doc->editor()->setCaret(c.caretLine, 0);
    EXPECT_EQ(doc->GetSqlStmt(), QString::fromUtf8(c.expected));
    EXPECT_EQ(doc->editor()->markedLine(), c.markedLine);
    EXPECT_EQ(errOperation(), c.errOperation);
    // An empty description skips the check, so a case can pin down the operation alone.
    if (*c.errDescription) {
        EXPECT_EQ(errDescription(), c.errDescription);
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, GetSqlStmtTable,
    ::testing::Values(StmtCase { "NoSemicolonSendsTheTextUnchanged", "select a,\tb\n-- note\nfrom t", 1,
                          "select a,\tb\n-- note\nfrom t", -1, "", "" },
        // A TAB typed is sent: in a literal it is part of the value.
        StmtCase { "TabsInLiteralsAreSent", "insert into tx values (900, 'a\tb');\n\tselect\t'{\t}'\tas\tj;", 1,
            "select '{\t}' as\tj", 1, "", "" },
        StmtCase { "TabsAroundAStatementReadAsBlanks", "select 1;\n\t\n\tinsert into tx values (1, 'a\tb');\t", 1,
            "insert into tx values (1, 'a\tb' )", 2, "", "" },
        StmtCase { "BlanksOnly", "   \n  ", 0, "", -1, "No Statement",
            "Ensure that 1) you have a statement in the editor and 2) the statement is ended with a ';' character" },
        // Without ";" the text is sent whole only when it holds a statement: comments alone hold none.
        StmtCase { "CommentsOnly", "\t-- a note\n/* and\n another */\n", 1, "", -1, "No Statement", "" },
        StmtCase { "BlankLineBetweenPicksTheNext", "select 1;\n\nselect\n 2;", 1, "select 2", 2, "", "" },
        StmtCase {
            "CaretInTheMiddleOfAStatement", "select 1;\nselect a\n  -- c\n  from t;", 2, "select a from t", 1, "", "" },
        StmtCase { "CommentBelowTheLastStatement", "select 1;\n-- done", 1, "", -1, "No Statement", "" },
        StmtCase { "TwoStatementsOnTheCaretLine", "select 1; select 2;", 0, "", -1, "Parse Error",
            "Multiple statements on line." },
        StmtCase { "UnclosedString", "select 'abc\nfrom t;", 0, "", -1, "Parse Error", "Unclosed string" }),
    [](const ::testing::TestParamInfo<StmtCase> &param) { return std::string(param.param.name); });

TEST_F(frmDocumentTest, ElapsedSecondsHaveNoDigitBeforeThePointBelowOneSecond)
{
    // Below one second there is no leading zero. Three decimals are always shown, and thousands
    // are grouped, as in 1234.5 giving "1,234.500".
    EXPECT_EQ(frmDocument::ElapsedText(0.5), ".500");
    EXPECT_EQ(frmDocument::ElapsedText(0.25), ".250");
    EXPECT_EQ(frmDocument::ElapsedText(1234.5), "1,234.500");
}

TEST_F(frmDocumentTest, QuickPickNeedsTablesAndInsertsThePickAtTheCaret)
{
    doc->editor()->setText("select  from t");
    doc->editor()->setCaret(0, 7);
    int calls = 0;
    // Without a quick pick F4 inserts nothing.
    session->recall().QuickPickTables << "LIB.T";
    QTest::keyClick(doc->editor(), Qt::Key_F4);
    EXPECT_EQ(doc->editor()->text(), "select  from t");
    session->recall().QuickPickTables.clear();

    registerQuickPick([&calls](frmDocument *, int, int) {
        ++calls;
        return QStringLiteral("T.COL1");
    });
    // The prompt answers OK. With a picker registered but no tables listed, F4 asks one
    // information question and never calls the picker.
    ScriptedUserPrompt prompt;
    prompt.answer(UserPrompt::Ok);
    QTest::keyClick(doc->editor(), Qt::Key_F4);
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_EQ(prompt.questions().at(0).text, "You have not selected any tables for quick pick!");
    EXPECT_EQ(prompt.questions().at(0).title, "Information");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(doc->editor()->text(), "select  from t");

    session->recall().QuickPickTables << "LIB.T";
    int seenTop = 0, seenLeft = 0;
    registerQuickPick([&](frmDocument *w, int top, int left) {
        EXPECT_EQ(w, doc.get());
        seenTop = top;
        seenLeft = left;
        ++calls;
        return QStringLiteral("T.COL1");
    });
    QTest::keyClick(doc->editor(), Qt::Key_F4);
    EXPECT_EQ(calls, 1);
    // "T.COL1" goes in at column 7, so the caret ends at 7 + 6 = 13.
    EXPECT_EQ(doc->editor()->text(), "select T.COL1 from t");
    EXPECT_EQ(doc->editor()->caretLine(), 0);
    EXPECT_EQ(doc->editor()->caretColumn(), 13);
    // One text line below the top, past the fixed offsets.
    EXPECT_GE(seenTop, 250 + 270);
    EXPECT_GE(seenLeft, 1845);

    // Nothing picked (Esc in the pop-up): nothing inserted.
    registerQuickPick([](frmDocument *, int, int) { return QString(); });
    QTest::keyClick(doc->editor(), Qt::Key_F4);
    EXPECT_EQ(doc->editor()->text(), "select T.COL1 from t");
}

TEST_F(frmDocumentTest, WithoutAConnectionARunEndsInAnErrorRow)
{
    doc->editor()->setText("select 1;");
    doc->ExecuteCurrentStatement();
    // With no main connection, the run leaves a single Error row in the history.
    EXPECT_EQ(historyActions(), QStringList { "Error" });
    EXPECT_EQ(doc->panelText(3), "Last Statement Error...");
    EXPECT_TRUE(doc->StatementFailed());
    EXPECT_FALSE(doc->xx());
    // The debug switch says nothing without a connection either.
    doc->toolbarButton("AS400Debug")->trigger();
    EXPECT_TRUE(doc->toolbarButton("AS400Debug")->isChecked());
    doc->toolbarButton("AS400Debug")->trigger();
    EXPECT_FALSE(doc->toolbarButton("AS400Debug")->isChecked());
    // The debug button toggles with no connection and shows no error in the shared display.
    EXPECT_EQ(errOperation(), "");
}

TEST_F(frmDocumentTest, AResultWindowsLateErrorBecomesARedHistoryRow)
{
    IRunHistory *history = doc.get();
    // The error goes in through the IRunHistory interface. It becomes an Error row that keeps
    // "Fetch" as the operation in its row data and gets colour 255 as its background.
    history->noteResultError("Fetch", "SQL Statement Data Window (249 rows read): the connection was closed");
    EXPECT_EQ(historyActions(), QStringList { "Error" });
    EXPECT_EQ(doc->history().cellText(1, 2), "SQL Statement Data Window (249 rows read): the connection was closed");
    EXPECT_EQ(doc->historyGrid()->rowData(1).toMap().value("Operation").toString(), "Fetch");
    EXPECT_EQ(
        doc->historyGrid()->cell(omb::FlexGridModel::CellBackColor, 1, 1).value<QColor>(), omb::fromWinColor(255));
}

// The window against a real SQLite database.
class frmDocumentSqliteTest : public SqliteOdbcTest
{
protected:
    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        // Registers the runner windows for this test.
        RunnerWindows::registerWindows(&registrations);
        ErrDisplay::unload();
        const AdoConnectionPtr main = AdoConnection::create();
        main->Open(connectionString());
        session->setMainConnection(main);
        assist = std::make_unique<ombEditorCls>();
        EditorAssist = assist.get();
        doc = std::make_unique<frmDocument>();
        doc->show();
        // Shortcuts reach only the active window.
        QApplication::setActiveWindow(doc.get());
        tester = std::make_unique<QAbstractItemModelTester>(
            doc->historyGrid()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        // A separate connection reads the table directly, so checks do not depend on what the
        // window reports.
        db = std::make_unique<OdbcExec>(connectionString());
    }
    void TearDown() override
    {
        tester.reset();
        // The tester is reset first because it watches the history grid's model, which is
        // destroyed along with doc. EditorAssist is cleared before its object is destroyed.
        doc.reset();
        EditorAssist = nullptr;
        assist.reset();
        db.reset();
        if (session->MainConnection()->State())
            session->MainConnection()->Close();
        ErrDisplay::unload();
        SqliteOdbcTest::TearDown();
    }
    QStringList historyActions() const
    {
        QStringList out;
        for (int r = 1; r < doc->history().rowCount(); ++r)
            out << doc->history().cellText(r, 1);
        return out;
    }
    // Returns the first row at or after from whose action matches, or -1 if there is none.
    int rowOf(const QString &action, int from = 1) const
    {
        for (int r = from; r < doc->history().rowCount(); ++r)
            if (doc->history().cellText(r, 1) == action)
                return r;
        return -1;
    }
    // Types each line key by key, pressing Return between lines. Any code list or tip opened by
    // the typing is closed afterwards.
    void typeLines(const QStringList &lines)
    {
        CodeEditor *ed = doc->editor();
        ed->setFocus();
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(ed, Qt::Key_Return);
            QTest::keyClicks(ed, lines.at(i));
        }
        ed->cancelCodeList();
        ed->closeTip();
    }
    QColor backOf(int row, int col) const
    {
        return doc->historyGrid()->cell(omb::FlexGridModel::CellBackColor, row, col).value<QColor>();
    }

    // What the test registers goes with it.
    QObject registrations;
    ScopedSession session;
    std::unique_ptr<ombEditorCls> assist;
    std::unique_ptr<frmDocument> doc;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<OdbcExec> db;
};

TEST_F(frmDocumentSqliteTest, TypedStatementsRunAtTheCursorAndAllFromTheCursor)
{
    typeLines({ "create table t (a integer);", "insert into t values (1);", "insert into t values (2);",
        "select a from t;" });
    ASSERT_EQ(doc->editor()->lineCount(), 4);
    ASSERT_EQ(doc->editor()->lineText(1), "insert into t values (1);");

    // The statement at the cursor: only the table is made.
    doc->editor()->setCaret(0, 3);
    QTest::keyClick(doc->editor(), Qt::Key_F5);
    EXPECT_EQ(historyActions(), QStringList { "Complete" });
    EXPECT_EQ(doc->panelText(3), "Ready!");
    EXPECT_EQ(doc->editor()->markedLine(), -1);
    EXPECT_FALSE(doc->xx());
    EXPECT_EQ(db->scalar("select count(*) from t").toInt(), 0);
    const QRegularExpression complete(
        R"(^Records: -?\d+ RPS: \S+ Total: [\d.,]+  \(Prepare: [\d.,]+ Execute: [\d.,]+\)$)");
    EXPECT_TRUE(complete.match(doc->history().cellText(1, 2)).hasMatch())
        << doc->history().cellText(1, 2).toStdString();
    EXPECT_TRUE(QRegularExpression(R"(^\d\d:\d\d:\d\d$)").match(doc->history().cellText(1, 0)).hasMatch());

    // All from the cursor on line 2: both inserts and the query.
    doc->editor()->setCaret(1, 0);
    doc->menuAction("mnuStatementExecuteAll")->trigger();
    EXPECT_EQ(db->scalar("select count(*) from t").toInt(), 2);
    EXPECT_EQ(historyActions(),
        (QStringList { "Complete", "Start Batch", "Run Statement", "Complete", "Run Statement", "Complete",
            "Run Statement", "First Fetch", "Complete", "End Batch" }));
    const int start = rowOf("Start Batch");
    EXPECT_EQ(doc->history().cellText(start, 2), " ");
    // Counted from Start Batch: +1 is the first Run Statement, +2 its Complete, +3 the second Run
    // Statement, +4 its Complete, and +5 the Run Statement of the query.
    EXPECT_EQ(doc->history().cellText(start + 1, 2), "insert into t values (1)");
    EXPECT_EQ(doc->history().cellText(start + 5, 2), "select a from t");
    // Batch rows are blue with white text in their first two cells; the data cell keeps its colours.
    EXPECT_EQ(backOf(start, 0), omb::fromWinColor(16711680));
    EXPECT_EQ(backOf(start, 1), omb::fromWinColor(16711680));
    EXPECT_EQ(doc->historyGrid()->cell(omb::FlexGridModel::CellForeColor, start, 1).value<QColor>(),
        omb::fromWinColor(16777215));
    EXPECT_NE(backOf(start, 2), omb::fromWinColor(16711680));
    const int end = rowOf("End Batch");
    EXPECT_TRUE(
        QRegularExpression(R"(^[\d,]*\.\d{3} seconds elapsed time$)").match(doc->history().cellText(end, 2)).hasMatch())
        << doc->history().cellText(end, 2).toStdString();
    EXPECT_EQ(backOf(end, 0), omb::fromWinColor(16711680));
    // An insert's "Complete" row reads "Records: 1"; the query's first fetch has its own row.
    EXPECT_TRUE(doc->history().cellText(start + 2, 2).startsWith("Records: 1 RPS: "));
    EXPECT_FALSE(doc->BatchRunning());
    EXPECT_EQ(doc->editor()->markedLine(), -1);
    // The caret went to the start of the last statement run.
    EXPECT_EQ(doc->editor()->caretLine(), 3);
    EXPECT_EQ(doc->editor()->caretColumn(), 0);
    EXPECT_EQ(doc->panelText(3), "Ready!");

    // Clearing the log leaves the header; a later run adds below it.
    doc->menuAction("mnuStatementClearLog")->trigger();
    // Only the header row remains after clearing.
    EXPECT_EQ(doc->history().rowCount(), 1);
    doc->editor()->setCaret(1, 0);
    doc->ExecuteCurrentStatement();
    EXPECT_EQ(historyActions(), QStringList { "Complete" });
    // Panel 7 shows the single row the insert added. The table now holds three rows: two from the
    // batch and this one.
    EXPECT_EQ(doc->panelText(7), "1");
    EXPECT_EQ(db->scalar("select count(*) from t").toInt(), 3);
}

TEST_F(frmDocumentSqliteTest, AFailingStatementIsLoggedRedAndStopsTheBatch)
{
    ASSERT_TRUE(db->exec("create table t (a integer primary key)"));
    // The second insert fails when it executes: the key is taken.
    doc->editor()->setText("insert into t values (1);\ninsert into t values (1);\ninsert into t values (3);");
    doc->editor()->setCaret(0, 0);
    doc->ExecuteAllFromPos();
    // The batch stops at the failing second insert, so the third never runs and only one row is
    // stored.
    EXPECT_EQ(historyActions(), (QStringList { "Start Batch", "Run Statement", "Complete", "Run Statement", "Error" }));
    EXPECT_EQ(db->scalar("select count(*) from t").toInt(), 1);
    const int err = rowOf("Error");
    const QString data = doc->history().cellText(err, 2);
    // The native error, a blank, the provider's description.
    const QVariantMap info = doc->historyGrid()->rowData(err).toMap();
    // The data cell must be the NativeError stored with the row, then one blank, then the rest of
    // the text.
    EXPECT_EQ(data, info.value("NativeError").toString() + " " + data.section(' ', 1)) << data.toStdString();
    EXPECT_TRUE(data.contains("UNIQUE", Qt::CaseInsensitive) || data.contains("constraint", Qt::CaseInsensitive))
        << data.toStdString();
    // The SQL state stays with the row.
    EXPECT_EQ(info.value("SQLState").toString().size(), 5) << info.value("SQLState").toString().toStdString();
    EXPECT_EQ(info.value("Operation").toString(), "Execution");
    EXPECT_EQ(backOf(err, 0), omb::fromWinColor(255));
    EXPECT_EQ(backOf(err, 1), omb::fromWinColor(255));
    EXPECT_EQ(doc->historyGrid()->cell(omb::FlexGridModel::CellForeColor, err, 0).value<QColor>(),
        omb::fromWinColor(16777215));
    EXPECT_EQ(doc->panelText(3), "Last Statement Error...");
    EXPECT_FALSE(doc->BatchRunning());
    // After an error inside a batch, StatementFailed is false. After the single failing run below,
    // it is true.
    EXPECT_FALSE(doc->StatementFailed());
    EXPECT_FALSE(doc->xx());
    // Runner errors are not sent to the shared error window.
    EXPECT_EQ(errOperation(), "");

    // A statement that cannot even be prepared, run alone.
    doc->ClearLog();
    doc->editor()->setText("select * from no_such_table;");
    doc->ExecuteCurrentStatement();
    EXPECT_EQ(historyActions(), QStringList { "Error" });
    EXPECT_TRUE(doc->history().cellText(1, 2).contains("no_such_table")) << doc->history().cellText(1, 2).toStdString();
    EXPECT_TRUE(doc->StatementFailed());
    EXPECT_EQ(doc->editor()->markedLine(), -1);
}

TEST_F(frmDocumentSqliteTest, TheHistoryShowsItsNewestRowWithColumnsWideEnoughToRead)
{
    doc->resize(700, 400);
    QCoreApplication::processEvents();
    omb::FlexGrid *grid = doc->historyGrid();
    // The newest row lies inside the visible area, the columns hold their text.
    const auto check = [&](const char *when) {
        SCOPED_TRACE(when);
        QCoreApplication::processEvents();
        const int last = grid->rows() - 1;
        const QRect row = grid->visualRect(grid->model()->index(last - grid->fixedRows(), 1));
        EXPECT_TRUE(grid->viewport()->rect().contains(row))
            << row.y() << "+" << row.height() << " in " << grid->viewport()->height();
        const QFontMetrics fm(grid->font());
        for (int r = grid->fixedRows(); r <= last; ++r)
            for (int c = 0; c < 3; ++c)
                for (const QString &line : grid->textMatrix(r, c).split('\n'))
                    EXPECT_GE(grid->columnWidth(c), fm.horizontalAdvance(line))
                        << "row " << r << " column " << c << ": " << line.toStdString();
    };
    // A new editor whose first run fails.
    doc->editor()->setText("select * from no_such_table_with_a_long_name;");
    doc->ExecuteCurrentStatement();
    check("first error");
    // A batch longer than the pane ends in its End Batch row.
    QStringList script;
    // Forty single-line queries give a batch that is longer than the pane can show.
    for (int i = 0; i < 40; ++i)
        script << QStringLiteral("select %1;").arg(i);
    doc->editor()->setText(script.join('\n'));
    doc->editor()->setCaret(0, 0);
    doc->ExecuteAllFromPos();
    ASSERT_EQ(grid->textMatrix(grid->rows() - 1, 1), "End Batch");
    check("end of batch");
    // A batch ending in an error.
    doc->editor()->setText("select 1;\nselect * from still_no_such_table;");
    doc->editor()->setCaret(0, 0);
    doc->ExecuteAllFromPos();
    ASSERT_EQ(grid->textMatrix(grid->rows() - 1, 1), "Error");
    check("error in a batch");
}

TEST_F(frmDocumentSqliteTest, AStatementWithParameterMarkersPausesTheBatch)
{
    ASSERT_TRUE(db->exec("create table t (a integer)"));
    doc->editor()->setText("insert into t values (1);\ninsert into t values (?);\ninsert into t values (3);");
    doc->editor()->setCaret(0, 0);
    doc->ExecuteAllFromPos();
    // The statement with a ? marker stops the batch at a "Script Paused..." row, before any later
    // statement runs.
    EXPECT_EQ(historyActions(),
        (QStringList { "Start Batch", "Run Statement", "Complete", "Run Statement", "Script Paused..." }));
    const int paused = rowOf("Script Paused...");
    EXPECT_TRUE(
        doc->history().cellText(paused, 2).startsWith("Statement Requires Bind Parameters, Executeion stopped."));
    EXPECT_TRUE(doc->history().cellText(paused, 2).endsWith(" seconds elapsed time"));
    EXPECT_FALSE(doc->BatchRunning());
    EXPECT_FALSE(doc->BatchPaused());
    ASSERT_TRUE(doc->xx());

    // Confirming the dialog runs that statement, and only that one.
    QWidget *dialog = nullptr;
    // The bind dialog is found by object name among the visible top-level widgets.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "fBindParms" && w->isVisible())
            dialog = w;
    ASSERT_TRUE(dialog);
    dialog->findChild<QLineEdit *>("BindData_0")->setText("2");
    // Confirming with 2 runs only the paused statement: the table ends with two rows whose maximum
    // is 2, and insert 3 never runs.
    QTest::mouseClick(dialog->findChild<QPushButton *>("Command1"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(historyActions(),
        (QStringList { "Start Batch", "Run Statement", "Complete", "Run Statement", "Script Paused...", "Complete" }));
    EXPECT_EQ(db->scalar("select count(*) from t").toInt(), 2);
    EXPECT_EQ(db->scalar("select max(a) from t").toInt(), 2);
    EXPECT_FALSE(doc->xx());
}

TEST_F(frmDocumentSqliteTest, ClosingTheWindowStopsTheBatchAndASecondBatchIsRefused)
{
    ASSERT_TRUE(db->exec("create table t (a integer)"));
    doc->editor()->setText("insert into t values (1);\ninsert into t values (2);\ninsert into t values (3);");
    doc->editor()->setCaret(0, 0);
    // Ownership moves to the window, which deletes itself on close. guard shows whether it has
    // been deleted yet.
    frmDocument *w = doc.release();
    w->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<frmDocument> guard(w);
    int runRows = 0;
    // The batch puts the caret on each statement before running it.
    QObject::connect(w->editor(), &CodeEditor::selectionRangeChanged, w, [&](const CodeRange &r) {
        // runRows holds the one-based line of the statement the batch has reached. A line already
        // counted, or any caret move outside a batch, is ignored.
        if (!w->BatchRunning() || r.startLine + 1 <= runRows)
            return;
        runRows = r.startLine + 1;
        if (runRows == 2) {
            w->ExecuteAllFromPos(); // re-entry while the batch runs: ignored
            w->editor()->setModified(false); // no save prompt: the point is closing mid-batch
            w->close();
        }
    });
    w->ExecuteAllFromPos();
    if (guard) {
        EXPECT_EQ(guard->history().cellText(1, 1), "Start Batch");
        EXPECT_EQ(guard->history().cellText(2, 1), "Run Statement");
    }
    // Deletion waits for the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_FALSE(guard);
    EXPECT_EQ(runRows, 2);
    // The table ends with two rows: the statement whose caret move closed the window still runs,
    // but the third statement does not.
    EXPECT_EQ(db->scalar("select count(*) from t").toInt(), 2);
}

TEST_F(frmDocumentSqliteTest, WithoutAHostTheJobLogViewerKeySaysWhyItIsOff)
{
    // The viewer's command is there and available: only the mode keeps the key off.
    Commands::registerHandler(
        CommandId::ShowJobLogViewer, [] {}, &registrations, [] { return true; });
    for (const bool host : { false, true }) {
        session->setAS400SpecificMode(host);
        frmMain frame;
        MainFrame = &frame;
        frame.show();
        frmDocument::registerWindow(&registrations);
        Commands::run(CommandId::NewSqlEditor);
        auto *editor = qobject_cast<frmDocument *>(frame.mdiArea()->subWindowList().value(0)->widget());
        ASSERT_NE(editor, nullptr);
        QAction *key = editor->toolbarButton("JobLogViewer");
        ASSERT_NE(key, nullptr);
        QAction *item = editor->menuAction("mnuEnvironmentJobLogViewer");
        ASSERT_NE(item, nullptr);
        // The key shows what its menu item shows.
        editor->menus();
        EXPECT_EQ(key->isEnabled(), host);
        EXPECT_EQ(item->isEnabled(), host);
        EXPECT_EQ(key->toolTip(), host ? QString("Job Log Viewer") : SharedMenus::needsHostText());
        editor->editor()->setModified(false);
        // Closing the children and delivering the deferred deletes removes the editor before the
        // frame goes out of scope. MainFrame is then cleared.
        frame.mdiArea()->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainFrame = nullptr;
    }
}

TEST_F(frmDocumentSqliteTest, NewEditorsOpenAsChildrenOfTheFrameWithTheirMenus)
{
    frmMain frame;
    MainFrame = &frame;
    frame.show();
    frmDocument::registerWindow(&registrations);
    Commands::run(CommandId::NewSqlEditor);
    Commands::run(CommandId::NewSqlEditor);
    const auto subs = frame.mdiArea()->subWindowList();
    ASSERT_EQ(subs.size(), 2);
    auto *second = qobject_cast<frmDocument *>(subs.at(1)->widget());
    ASSERT_TRUE(second);
    // Once the second editor is the active child, the frame's menu bar includes the editor's
    // Statement menu.
    frame.mdiArea()->setActiveSubWindow(subs.at(1));
    QStringList titles;
    for (QAction *a : frame.menuBar()->actions())
        titles << a->text();
    EXPECT_TRUE(titles.contains("&Statement")) << titles.join(',').toStdString();

    QTemporaryDir dir;
    const QString path = dir.filePath("script.sql");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is written with CR LF line ends on purpose.
        f.write("create table t2 (b integer);\r\ninsert into t2 values (5);\r\n");
    }
    second->OpenFile(path);
    EXPECT_EQ(second->FileName(), path);
    EXPECT_EQ(subs.at(1)->windowTitle(), path);
    // A script written with CR LF runs line by line like a typed one.
    second->editor()->setCaret(1, 0);
    second->ExecuteCurrentStatement();
    EXPECT_EQ(second->history().cellText(1, 1), "Error"); // t2 does not exist yet
    second->editor()->setCaret(0, 0);
    second->ExecuteAllFromPos();
    EXPECT_EQ(db->scalar("select b from t2").toInt(), 5);

    // The editor other modules open: a new child that takes a text or a file, and goes when unloaded.
    ISqlEditor *opened = Windows::create<ISqlEditor>();
    // The new editor is created through the ISqlEditor factory and must appear as the third child
    // of the frame.
    ASSERT_TRUE(opened);
    ASSERT_EQ(frame.mdiArea()->subWindowList().size(), 3);
    auto *third = qobject_cast<frmDocument *>(frame.mdiArea()->subWindowList().at(2)->widget());
    ASSERT_EQ(static_cast<ISqlEditor *>(third), opened);
    opened->setScript("select 1 ;");
    EXPECT_EQ(third->editor()->text(), "select 1 ;");
    EXPECT_TRUE(opened->OpenFile(path));
    EXPECT_EQ(third->FileName(), path);
    ScriptedUserPrompt prompt;
    prompt.answer(UserPrompt::Ok);
    // Opening a file that does not exist returns false and asks exactly one question.
    EXPECT_FALSE(opened->OpenFile(dir.filePath("missing.sql")));
    ASSERT_EQ(prompt.questions().size(), 1);
    QPointer<frmDocument> unloaded(third);
    // The text is marked unmodified so that Unload closes without a save question. After the
    // deferred delete, the child is gone and two remain.
    third->editor()->setModified(false);
    opened->Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(unloaded);
    EXPECT_EQ(frame.mdiArea()->subWindowList().size(), 2);
    MainFrame = nullptr;
}

TEST_F(frmDocumentTest, ToolbarKeysAndItemsThatRunASharedCommandFollowIt)
{
    const struct
    {
        const char *key;
        const char *item;
        CommandId command;
    } cases[] = {
        { "New", "mnuFileNew", CommandId::NewSqlEditor },
        { "FormulaHelper", "mnuToolsFormulaHelper", CommandId::ShowFormulaHelper },
        { "JobLogViewer", "mnuEnvironmentJobLogViewer", CommandId::ShowJobLogViewer },
        { "Catalogue", "mnuToolsColumnsExplorer", CommandId::ShowDatabaseExplorer },
        { "QueryWizard", "mnuToolsWizardSelect", CommandId::StartQueryWizard },
        { nullptr, "mnuToolsSourceRetriever", CommandId::ShowSourceRetriever },
        { nullptr, "mnuToolsOverrideDbf", CommandId::ShowOverrideDatabaseFile },
        { nullptr, "mnuToolsQuickPickSetup", CommandId::ShowQuickPickSetup },
        { nullptr, "mnuFileExit", CommandId::ShutdownProgram },
    };
    // The job log, the source retriever and file overrides need the host.
    session->setAS400SpecificMode(true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        QAction *key = c.key ? doc->toolbarButton(QString::fromLatin1(c.key)) : nullptr;
        QAction *item = doc->menuAction(QString::fromLatin1(c.item));
        ASSERT_TRUE(item);
        ASSERT_TRUE(!c.key || key);
        // Before a handler is registered, neither the item nor the key is enabled.
        EXPECT_FALSE(item->isEnabled());
        EXPECT_FALSE(key && key->isEnabled());
        int runs = 0;
        bool available = true;
        Commands::registerHandler(
            c.command, [&runs] { ++runs; }, &registrations, [&available] { return available; });
        EXPECT_TRUE(item->isEnabled());
        item->trigger();
        if (key) {
            EXPECT_TRUE(key->isEnabled());
            key->trigger();
        }
        // Each trigger runs the handler once, so two runs are expected when there is both an item
        // and a key.
        EXPECT_EQ(runs, key ? 2 : 1);
        // A condition that no longer holds turns both off once availability is read again.
        available = false;
        Commands::refresh();
        EXPECT_FALSE(item->isEnabled());
        EXPECT_FALSE(key && key->isEnabled());
        // The handler is removed so the next case starts with its command unregistered.
        Commands::unregisterHandler(c.command);
    }
}

} // namespace
