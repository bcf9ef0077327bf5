// The explorer in generic ODBC mode on SQLite: listing and filters, the
// CREATE TABLE text run again, the table chooser, the drag text, and the
// diagram and report commands reaching the ER diagram and catalog reports.
#include "ColDef.h"
#include "ExplorerDiagramCommands.h"
#include "ExplorerWindowsFixture.h"
#include "ICatalogReports.h"
#include "IErDiagram.h"
#include "IRelationCandidates.h"
#include "LibDef.h"
#include "ModalHelpers.h"
#include "MouseDrag.h"
#include "OdbcExec.h"
#include "PKDef.h"
#include "SqliteCatalogTest.h"
#include "TableColumns.h"
#include "TableDef.h"
#include "frmQuickPickSetup.h"
#include "frmTableList.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QTest>

namespace {

// Log shared by the recording doubles below: each call appends one line, and the tests compare the
// whole list, so both the order and the exact wording of entries matter; SetUp clears it and some
// tests clear it again between steps.
QStringList g_calls;

// Diagram double that records every call instead of drawing; DrawXmatch returns one candidate only
// when searching, which is why the extended relations step below reports a count of 1.
class RecordingDiagram : public IErDiagram
{
public:
    // A real diagram is a window that goes when it is closed; what the test's
    // commands leave open is deleted at the end of the test.
    inline static QSet<RecordingDiagram *> live;
    // Every diagram joins the live set when made and leaves it when destroyed, so the set holds
    // exactly the diagrams not yet released or deleted.
    RecordingDiagram() { live.insert(this); }
    ~RecordingDiagram() override { live.remove(this); }
    void SetCaption(const QString &caption) override { g_calls << "caption " + caption; }
    void Show() override { g_calls << "show"; }
    // The entry is logged before the object deletes itself, so nothing may touch the diagram after
    // Release.
    void Release() override
    {
        g_calls << "release";
        delete this;
    }
    void BlankDrawing() override { g_calls << "blank"; }
    void DrawERD(const TableDefPtr &t) override { g_calls << "erd " + t->Name(); }
    // With draw true the result is empty; with draw false it holds one candidate whose Tbl1 is the
    // searched table, added under fixed keys.
    L2Coll<LinkCandidatePtr> DrawXmatch(const TableDefPtr &t, const QStringList &cols, bool draw) override
    {
        g_calls << QStringLiteral("xmatch %1 %2 %3").arg(t->Name(), cols.join(','), draw ? "draw" : "search");
        L2Coll<LinkCandidatePtr> found;
        if (!draw) {
            auto c = LinkCandidate::create();
            c->Tbl1 = t;
            found.Add(c, "group", "item");
        }
        return found;
    }
};

// Candidates sheet double: it logs the table name and the candidate count, then deletes itself, so
// each sheet the factory makes lasts only until its one ShowCandidates call.
class RecordingSheet : public IRelationCandidates
{
public:
    void ShowCandidates(const TableDefPtr &t, const L2Coll<LinkCandidatePtr> &c) override
    {
        g_calls << QStringLiteral("candidates %1 %2").arg(t->Name()).arg(c.FullCount());
        delete this;
    }
};

// Report double that logs "kind library table" for each report; ReportSchemaColumns has no table
// and logs an empty one, giving the trailing space in "SchemaColumns lib ".
class RecordingReports : public ICatalogReports
{
public:
    void rec(const char *n, const QString &l, const QString &t) { g_calls << QStringLiteral("%1 %2 %3").arg(n, l, t); }
    void ReportBasicFileAttributes(const QString &l, const QString &t, bool) override { rec("Basic", l, t); }
    void ReportTableColumns(const QString &l, const QString &t, bool) override { rec("TableColumns", l, t); }
    void ReportTableIndexes(const QString &l, const QString &t, bool) override { rec("TableIndexes", l, t); }
    void ReportSqlUsableIndexes(const QString &l, const QString &t, bool) override { rec("SqlUsable", l, t); }
    void ReportIndexStatistics(const QString &l, const QString &t, bool) override { rec("IndexStats", l, t); }
    void ReportDatabaseRelations(const QString &l, const QString &t, bool) override { rec("Relations", l, t); }
    void ReportUniqueValues(const QString &l, const QString &t, bool) override { rec("Unique", l, t); }
    // Combined indexes log nothing, so triggering them cannot change the expected call lists.
    void ReportCombinedIndexes(const QList<std::shared_ptr<sqlSimpleTable>> &, bool) override { }
    void ReportSchemaColumns(const QString &l) override { rec("SchemaColumns", l, QString()); }
};

} // namespace

class ExplorerSqliteTest : public SqliteCatalogTest
{
protected:
    // customer has a primary key and a default of 0 on credit, orders has neither, and the view
    // makes three catalog objects in total; the listing, filter, chooser and CREATE TABLE tests
    // all count on exactly these.
    QStringList schema() const override
    {
        return {
            "create table customer (cust_no integer not null, cust_name varchar(40), credit decimal(9,2) default 0, "
            "primary key (cust_no))",
            "create table orders (order_no integer, cust_no integer)",
            "create view cust_orders as select c.cust_no, o.order_no from customer c join orders o on o.cust_no = "
            "c.cust_no",
        };
    }
    // Row colours are set before the window fixture and any explorer exist; a fatal failure in the
    // base setup returns early so nothing is built on a broken database.
    void SetUp() override
    {
        SqliteCatalogTest::SetUp();
        if (HasFatalFailure())
            return;
        // The colour values are written into the session options through changeOptions.
        m_ctx.session.changeOptions([](SessionOptions &o) {
            o.RowColor1 = 16770017;
            o.RowColor2 = 16777215;
        });
        m_w = std::make_unique<ExplorerWindowsFixture>();
        g_calls.clear();
    }
    // Windows go first, then the factories; diagrams the commands never released are deleted
    // directly, since they are plain objects rather than windows.
    void TearDown() override
    {
        m_w.reset();
        Windows::unregisterFactory<IErDiagram>();
        // Each delete removes the diagram from the set through its destructor, so taking begin()
        // again each time empties the set without erasing while iterating.
        while (!RecordingDiagram::live.isEmpty())
            delete *RecordingDiagram::live.begin();
        Windows::unregisterFactory<IRelationCandidates>();
        Windows::unregisterService<ICatalogReports>();
        SqliteCatalogTest::TearDown();
    }
    // Returns the shared explorer and checks that its library box has at least one entry, because
    // the tests read toolBar()->library() afterwards.
    ColumnsExplorer *explorer()
    {
        ColumnsExplorer *e = ColumnsExplorer::ShowDatabaseExplorer();
        EXPECT_GT(e->toolBar()->libraryBox()->count(), 0);
        return e;
    }
    // All three registrations hang on m_owner; the menu test unregisters only the candidates
    // factory and then calls this again to restore it.
    void registerDiagramsAndReports()
    {
        Windows::registerFactory<IErDiagram>([]() -> IErDiagram * { return new RecordingDiagram; }, &m_owner);
        Windows::registerService<ICatalogReports>([] { return std::make_unique<RecordingReports>(); }, &m_owner);
        Windows::registerFactory<IRelationCandidates>(
            []() -> IRelationCandidates * { return new RecordingSheet; }, &m_owner);
    }

    // Owner object handed to every factory and service registration made by
    // registerDiagramsAndReports.
    QObject m_owner;
    std::unique_ptr<ExplorerWindowsFixture> m_w;
};

TEST_F(ExplorerSqliteTest, GenericModeListsTablesAndViewsAndFiltersByDescriptionOnRequest)
{
    ColumnsExplorer *e = explorer();
    EXPECT_EQ(e->windowTitle(), "Database Explorer");
    EXPECT_EQ(e->toolBar()->button("PF")->toolTip(), "System Tables");
    EXPECT_EQ(e->toolBar()->button("LF")->toolTip(), "System Views");
    QAbstractItemModelTester tester(e->grid()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QStringList names = ExplorerWindowsFixture::column(*e->grid(), 0);
    names.sort();
    EXPECT_EQ(names, (QStringList { "cust_orders", "customer", "orders" }));

    // Clicking the checked "Object Name" switches the filter to descriptions, which are empty here.
    e->toolBar()->filterBox()->setText("ord");
    // Row 0 is the header: "ord" matches orders and cust_orders, so 2 matches plus the header make
    // 3 rows.
    e->ListTables();
    EXPECT_EQ(e->grid()->rows(), 3);
    e->menuAction("mnuExpFilterObjectName")->trigger();
    EXPECT_FALSE(e->menuAction("mnuExpFilterObjectName")->isChecked());
    EXPECT_TRUE(e->menuAction("mnuExpFilterObjectDesc")->isChecked());
    // No object has a description, so switching the filter to descriptions leaves only the header:
    // 1 row, current row 0 and no current table.
    EXPECT_EQ(e->grid()->rows(), 1);
    EXPECT_EQ(e->grid()->row(), 0);
    EXPECT_TRUE(e->CurrentTableName().isEmpty());
    // Row commands without a table.
    e->menuAction("mnuExplorerQuickSelect")->trigger();
    EXPECT_EQ(ExplorerWindowsFixture::errorDescription(),
        "Must be pointing to a table in the Table Selector Window to use this function.");
    e->menuAction("mnuExplorerShowColumns")->trigger();
    EXPECT_TRUE(ExplorerWindowsFixture::windows<TableColumns>().isEmpty());

    // # Cols, Row Len and # Keys: empty until the catalog model knows them, never 0.
    e->toolBar()->filterBox()->clear();
    e->ListTables();
    // rowOf must return more than 0, since row 0 is the header.
    const int customer = ExplorerWindowsFixture::rowOf(*e->grid(), 0, "customer");
    ASSERT_GT(customer, 0);
    // The counts are blank before the catalog model loads columns and indexes; a 0 here would mean
    // the explorer guessed.
    for (const char *key : { "Cols", "RowLen", "Keys" })
        EXPECT_EQ(e->grid()->textMatrix(customer, e->grid()->colIndex(key)), "") << key;
    const TableDefPtr customerDef = GetLibrary(e->toolBar()->library())->Table("customer");
    // Reading Columns() and calling LoadIndexes fills the model, so the next listing shows 3
    // columns and 1 key; the row length stays blank.
    ASSERT_EQ(customerDef->Columns().Count(), 3);
    customerDef->LoadIndexes();
    e->ListTables();
    EXPECT_EQ(e->grid()->textMatrix(customer, e->grid()->colIndex("Cols")), "3");
    EXPECT_EQ(e->grid()->textMatrix(customer, e->grid()->colIndex("RowLen")), "");
    EXPECT_EQ(e->grid()->textMatrix(customer, e->grid()->colIndex("Keys")), "1");
    // Known and unknown counts sort together: the known first when descending.
    e->grid()->setCol(e->grid()->colIndex("Cols"));
    e->grid()->setRow(1);
    e->menuAction("mnuExplorerSortDesc")->trigger();
    EXPECT_EQ(e->grid()->rows(), 4);
    EXPECT_EQ(e->grid()->textMatrix(1, 0), "customer");

    // Views off.
    e->menuAction("mnuExpFilterObjectDesc")->trigger();
    e->toolBar()->filterBox()->clear();
    // VW turns views off and unchecks the matching menu item, leaving only the two tables.
    e->toolBar()->button("VW")->trigger();
    EXPECT_FALSE(e->menuAction("mnuExpViewSQLViews")->isChecked());
    names = ExplorerWindowsFixture::column(*e->grid(), 0);
    names.sort();
    EXPECT_EQ(names, (QStringList { "customer", "orders" }));
    ExplorerWindowsFixture::saveShot(e, "explorer_generic.png");

    // The frame's and the SQL editor's Explorer key shows the one explorer.
    EXPECT_TRUE(Commands::available(CommandId::ShowDatabaseExplorer));
    Commands::run(CommandId::ShowDatabaseExplorer);
    EXPECT_EQ(ColumnsExplorer::shared(), e);
    EXPECT_EQ(ExplorerWindowsFixture::windows<ColumnsExplorer>().size(), 1);
}

TEST_F(ExplorerSqliteTest, RowsDoNotDragInGenericModeAndTheSharedColumnsWindowFollowsTheRow)
{
    ColumnsExplorer *e = explorer();
    omb::FlexGrid *g = e->grid();
    const int row = ExplorerWindowsFixture::rowOf(*g, 0, "customer");
    ASSERT_GT(row, 0);
    // Generic loads leave pRelational unset, so even Ctrl with the left button starts no drag.
    QWidget target;
    target.setAcceptDrops(true);
    target.resize(200, 200);
    target.show();
    const QPoint cell = g->visualRect(g->gridModel()->indexOf(row, 0)).center();
    EXPECT_FALSE(mouseDrag(g->viewport(), cell, Qt::ControlModifier, &target, QPoint(50, 50)).started);

    // One shared columns window, showing the current row's table each time.
    g->setRow(row);
    e->ShowColumnsInSharedWindow();
    g->setRow(ExplorerWindowsFixture::rowOf(*g, 0, "orders"));
    e->ShowColumnsInSharedWindow();
    const QList<TableColumns *> open = ExplorerWindowsFixture::windows<TableColumns>();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.first()->MyTable(), "orders");
    EXPECT_EQ(ExplorerWindowsFixture::column(*open.first()->grid(), 0), (QStringList { "order_no", "cust_no" }));
    // "Show Columns Window" still opens a window of its own.
    e->menuAction("mnuExplorerShowColumns")->trigger();
    EXPECT_EQ(ExplorerWindowsFixture::windows<TableColumns>().size(), 2);
}

TEST_F(ExplorerSqliteTest, QuickPickSetupReadsTheCatalogModelInGenericMode)
{
    frmQuickPickSetup *s = frmQuickPickSetup::showShared();
    const QString library = GetLibraries().Item(1)->Name();
    // The table is typed in upper case; the pick must store the catalog's lower-case spelling and
    // give the first table alias T1.
    s->libraryBox()->setEditText(library);
    s->tableBox()->setText("CUSTOMER");
    s->findChild<QPushButton *>("cmdTableAdd")->click();
    ASSERT_EQ(QuickTables::Count(), 1) << ExplorerWindowsFixture::errorDescription().toStdString();
    const QuickTables::TablePtr t = QuickTables::Item(1);
    // The names as the catalog has them: the pick must name the real column.
    EXPECT_EQ(t->TableName, "customer");
    EXPECT_EQ(t->Alias, "T1");
    ASSERT_EQ(t->columns().Count(), 3);
    // Column items are numbered from 1, so Item(1) is cust_no and Item(3) is credit.
    EXPECT_EQ(t->columns().Item(1)->ColumnName, "cust_no");
    EXPECT_EQ(t->columns().Item(3)->ColumnName, "credit");
    EXPECT_EQ(s->grid()->rows(), 2);

    // An answer is queued before each click; the duplicate and the unknown table each raise one
    // prompt, set no error and add nothing, leaving the count at 1.
    m_w->prompt.answer(UserPrompt::Ok);
    s->tableBox()->setText("customer");
    s->findChild<QPushButton *>("cmdTableAdd")->click();
    m_w->prompt.answer(UserPrompt::Ok);
    s->tableBox()->setText("nosuch");
    s->findChild<QPushButton *>("cmdTableAdd")->click();
    ASSERT_EQ(m_w->prompt.asked().size(), 2);
    EXPECT_EQ(m_w->prompt.asked().at(0).question.text, "Table already exists in quicktables!");
    EXPECT_EQ(m_w->prompt.asked().at(1).question.title, "Table not found");
    EXPECT_TRUE(ExplorerWindowsFixture::errorDescription().isEmpty());
    EXPECT_EQ(QuickTables::Count(), 1);

    // The pick runs on the source.
    EXPECT_TRUE(m_exec->exec(
        "select " + QuickTables::PickText(t->Alias, "cust_name", true, ".") + " from customer " + t->Alias))
        << m_exec->lastError().toStdString();
}

TEST_F(ExplorerSqliteTest, AddLibraryTrimsAndUpperCasesAndIgnoresKnownNames)
{
    ColumnsExplorer *e = explorer();
    const int before = e->toolBar()->libraryBox()->count();
    // "  mylib " is trimmed and upper-cased to MYLIB and becomes the current library, adding one
    // entry.
    ExplorerWindowsFixture::answerInputBox("  mylib ");
    e->toolBar()->button("ADDLIB")->trigger();
    EXPECT_EQ(e->toolBar()->libraryBox()->count(), before + 1);
    EXPECT_EQ(e->toolBar()->library(), "MYLIB");
    EXPECT_TRUE(e->statusBar()->currentMessage().startsWith("Library: MYLIB "))
        << e->statusBar()->currentMessage().toStdString();
    // Adding a name the box already has, or cancelling the input box (the false argument), leaves
    // the count at before + 1.
    ExplorerWindowsFixture::answerInputBox("MYLIB");
    e->toolBar()->button("ADDLIB")->trigger();
    EXPECT_EQ(e->toolBar()->libraryBox()->count(), before + 1);
    ExplorerWindowsFixture::answerInputBox("x", false);
    e->toolBar()->button("ADDLIB")->trigger();
    EXPECT_EQ(e->toolBar()->libraryBox()->count(), before + 1);
}

TEST_F(ExplorerSqliteTest, TheCreateTableTextRecreatesTheTable)
{
    ColumnsExplorer *e = explorer();
    e->grid()->setRow(ExplorerWindowsFixture::rowOf(*e->grid(), 0, "customer"));
    // The Ok answer is queued before the command so its Information prompt is answered; success
    // must not show the error display.
    m_w->prompt.answer(UserPrompt::Ok);
    e->menuAction("mnuExplorerRetrieveStatment")->trigger();
    ASSERT_EQ(m_w->prompt.questions().size(), 1);
    EXPECT_EQ(m_w->prompt.questions().first().title, "Information");
    EXPECT_FALSE(ErrDisplay::exists()) << "success is no error";
    const QString sql = QApplication::clipboard()->text();
    // The text quotes identifiers and ends lines with CR LF, and the primary key clause closes the
    // statement.
    ASSERT_TRUE(sql.startsWith("CREATE TABLE \"customer\"\r\n(")) << sql.toStdString();
    // The driver's "NULL" default of a column without one is not written; the key is.
    EXPECT_FALSE(sql.contains("DEFAULT NULL")) << sql.toStdString();
    EXPECT_TRUE(sql.endsWith(", \r\n PRIMARY KEY (\"cust_no\"))")) << sql.toStdString();
    QString copy = sql;
    // Running the statement under a new name and comparing both tables' columns shows the text
    // rebuilds names, types and nullability.
    copy.replace("\"customer\"", "\"customer_copy\"");
    ASSERT_TRUE(m_exec->exec(copy)) << m_exec->lastError().toStdString() << "\n" << sql.toStdString();
    // The library is dropped and then fetched again so that customer_copy can be looked up in the
    // catalog.
    DropLibrary(e->toolBar()->library());
    const LibDefPtr lib = GetLibrary(e->toolBar()->library());
    const TableDefPtr a = lib->Table("customer");
    const TableDefPtr b = lib->Table("customer_copy");
    ASSERT_TRUE(a && b);
    ASSERT_EQ(b->Columns().Count(), 3);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(b->Column(i)->Name(), a->Column(i)->Name());
        EXPECT_EQ(b->Column(i)->dtype(), a->Column(i)->dtype()) << a->Column(i)->Name().toStdString();
        EXPECT_EQ(b->Column(i)->Nullable(), a->Column(i)->Nullable()) << a->Column(i)->Name().toStdString();
    }
    // Only credit keeps a default ('0'); cust_name must not have gained a NULL default from the
    // driver's text.
    EXPECT_EQ(
        m_exec->scalar("select count(*) from pragma_table_info('customer_copy') where dflt_value = '0'").toInt(), 1);
    EXPECT_EQ(
        m_exec->scalar("select count(*) from pragma_table_info('customer_copy') where dflt_value is not null").toInt(),
        1);
    ASSERT_TRUE(b->PrimaryKey());
    EXPECT_EQ(b->PrimaryKey()->ColList(), QStringList { "cust_no" });
}

TEST_F(ExplorerSqliteTest, TheChooserReturnsTheChosenTable)
{
    std::optional<frmTableList::Choice> choice;
    // The handler is set before choose, which blocks in the modal dialog; the handler checks the
    // list, marks orders and presses OK.
    whenModalOpens([](QWidget *w) {
        auto *d = qobject_cast<frmTableList *>(w);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), "Choose a table(s)");
        QStringList names = ExplorerWindowsFixture::column(*d->grid(), 0);
        names.sort();
        // "ORD" matches case-insensitively, so cust_orders and orders show and customer does not:
        // 2 of 3 objects.
        EXPECT_EQ(names, (QStringList { "cust_orders", "orders" }));
        EXPECT_TRUE(d->statusLabel()->text().endsWith(" 2 of 3 objects displayed"))
            << d->statusLabel()->text().toStdString();
        const int row = ExplorerWindowsFixture::rowOf(*d->grid(), 0, "orders");
        d->grid()->setRow(row);
        d->grid()->setIsSelected(row, true);
        d->findChild<QPushButton *>("cmdOK")->click();
    });
    choice = frmTableList::choose(GetLibraries().Item(1)->Name(), "ORD");
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->TableName, "orders");
    EXPECT_EQ(choice->Library, GetLibraries().Item(1)->Name());

    // Cancelling returns an empty optional.
    whenModalOpens([](QWidget *w) { w->findChild<QPushButton *>("cmdCancel")->click(); });
    EXPECT_FALSE(frmTableList::choose(GetLibraries().Item(1)->Name(), QString()));
}

// Only the left button with Ctrl alone (shift 2), a data row above 0, a TableName or SystemName
// column and relational "Y" gives "table TAB library"; adding Shift (3) or Alt (6) gives nothing.
TEST(ColumnsExplorerDragTest, DragTextRules)
{
    // Grid codes: button 1 left, 2 right; shift 1 Shift, 2 Ctrl, 4 Alt.
    struct Case
    {
        int button, shift, row;
        const char *key, *relational, *expected;
    } cases[] = {
        { 1, 2, 1, "TableName", "Y", "ORDERS\tMYLIB" },
        { 1, 2, 7, "SystemName", "Y", "ORDERS\tMYLIB" },
        { 1, 0, 1, "TableName", "Y", "" },
        { 1, 3, 1, "TableName", "Y", "" },
        { 1, 6, 1, "TableName", "Y", "" },
        { 2, 2, 1, "TableName", "Y", "" },
        { 1, 2, 1, "Description", "Y", "" },
        { 1, 2, 1, "Library", "Y", "" },
        { 1, 2, 0, "TableName", "Y", "" },
        { 1, 2, 1, "TableName", "N", "" },
        { 1, 2, 1, "TableName", "", "" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            ColumnsExplorer::DragText(c.button, c.shift, c.row, c.key, c.relational, "ORDERS", "MYLIB"), c.expected)
            << c.button << " " << c.shift << " " << c.row << " " << c.key << " " << c.relational;
}

TEST(ExplorerDiagramCommandsTest, SkipCountAnswers)
{
    // Answers are trimmed and rounded, and the cases show halves going to the even number: 2.5
    // gives 2, 3.5 gives 4; empty, non-numeric, negative and too-large answers give none.
    EXPECT_EQ(ExplorerDiagramCommands::skipCount("3"), 3);
    EXPECT_EQ(ExplorerDiagramCommands::skipCount(" 2.5 "), 2);
    EXPECT_EQ(ExplorerDiagramCommands::skipCount("3.5"), 4);
    EXPECT_FALSE(ExplorerDiagramCommands::skipCount(""));
    EXPECT_FALSE(ExplorerDiagramCommands::skipCount("abc"));
    EXPECT_FALSE(ExplorerDiagramCommands::skipCount("-1"));
    EXPECT_FALSE(ExplorerDiagramCommands::skipCount("40000"));
}

TEST_F(ExplorerSqliteTest, DiagramAndReportItemsWaitForTheirModulesAndReachTheRightReport)
{
    ColumnsExplorer *e = explorer();
    // The menu enables its items only on aboutToShow, so the signal is emitted by hand after each
    // change to the registry.
    emit e->explorerMenu()->aboutToShow();
    EXPECT_FALSE(e->menuAction("mnuExplorerBlankDiagram")->isEnabled());
    EXPECT_FALSE(e->menuAction("mnuExplorerReportsSQLIndexes")->isEnabled());

    registerDiagramsAndReports();
    emit e->explorerMenu()->aboutToShow();
    EXPECT_TRUE(e->menuAction("mnuExplorerBlankDiagram")->isEnabled());
    EXPECT_TRUE(e->menuAction("mnuExplorerReportsSQLIndexes")->isEnabled());
    EXPECT_TRUE(e->menuAction("mnuExplorerReportsRelationsExtended")->isEnabled());
    // Without the candidates factory only the extended relations item is disabled; the plain
    // relations and related-tables items stay enabled.
    Windows::unregisterFactory<IRelationCandidates>();
    emit e->explorerMenu()->aboutToShow();
    EXPECT_FALSE(e->menuAction("mnuExplorerReportsRelationsExtended")->isEnabled()) << "no sheet for the candidates";
    EXPECT_TRUE(e->menuAction("mnuExplorerReportsRelations")->isEnabled());
    EXPECT_TRUE(e->menuAction("mnuExplorerFindRelatedTables")->isEnabled());
    registerDiagramsAndReports();
    emit e->explorerMenu()->aboutToShow();

    e->menuAction("mnuExplorerBlankDiagram")->trigger();
    EXPECT_EQ(g_calls, (QStringList { "caption Blank Database Diagram", "blank", "show" }));

    const QString lib = e->toolBar()->library();
    e->grid()->setRow(ExplorerWindowsFixture::rowOf(*e->grid(), 0, "orders"));
    g_calls.clear();
    // The SQL-usable report takes the table name while the database index report takes
    // CurrentSystemName; the diagram is captioned "library / table", shown, then drawn.
    e->menuAction("mnuExplorerReportsSQLIndexes")->trigger();
    e->menuAction("mnuExplorerReportsDBIndexes")->trigger();
    e->menuAction("mnuExplorerReportsSQLColumns")->trigger();
    e->menuAction("mnuExplorerDiagram")->trigger();
    EXPECT_EQ(g_calls,
        (QStringList { "SqlUsable " + lib + " orders", "TableIndexes " + lib + " " + e->CurrentSystemName(),
            "SchemaColumns " + lib + " ", "caption " + lib + " / orders", "show", "erd orders" }));

    // Extended relations: the skip count, the picker, then the candidates without a diagram.
    g_calls.clear();
    // The answer 3 is stored in the session's SkipCharCount; the command then opens a picker in
    // mode 2 over the current table's columns.
    ExplorerWindowsFixture::answerInputBox("3");
    e->menuAction("mnuExplorerReportsRelationsExtended")->trigger();
    EXPECT_EQ(Session::instance().options().SkipCharCount, 3);
    frmQuickSelect *picker = e->diagramCommands()->CSelFrm();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->Mymode(), 2);
    picker->findChild<QPushButton *>("cmdSelectAll")->click();
    picker->findChild<QPushButton *>("cmdMakeSel")->click();
    // Selecting all and confirming searches without drawing, releases the diagram, and passes the
    // one candidate to a new sheet; the picker is then cleared.
    EXPECT_EQ(g_calls,
        (QStringList { "caption " + lib, "xmatch orders order_no,cust_no search", "release", "candidates orders 1" }));
    EXPECT_FALSE(e->diagramCommands()->CSelFrm());

    // A second search replaces the first: the first picker's Go draws nothing.
    g_calls.clear();
    ExplorerWindowsFixture::answerInputBox("0");
    e->menuAction("mnuExplorerFindRelatedTables")->trigger();
    // QPointer lets the check fail cleanly if the first picker has already been deleted instead of
    // leaving a dangling pointer.
    QPointer<frmQuickSelect> first = e->diagramCommands()->CSelFrm();
    ExplorerWindowsFixture::answerInputBox("0");
    e->menuAction("mnuExplorerFindRelatedTables")->trigger();
    frmQuickSelect *second = e->diagramCommands()->CSelFrm();
    ASSERT_TRUE(first && second && first != second);
    first->SelectAll(true);
    // The first picker's Go must do nothing once a second search has replaced it; only the second
    // draws, showing the diagram before the match.
    first->Go();
    EXPECT_TRUE(g_calls.isEmpty());
    second->SelectAll(true);
    second->Go();
    EXPECT_EQ(g_calls, (QStringList { "caption " + lib, "show", "xmatch orders order_no,cust_no draw" }));

    // A cancelled skip prompt.
    ExplorerWindowsFixture::answerInputBox("", false);
    e->menuAction("mnuExplorerFindRelatedTables")->trigger();
    EXPECT_EQ(ExplorerWindowsFixture::errorDescription(), "Skip characters must be numeric!");
}

TEST_F(ExplorerSqliteTest, AClickInThePickerFlipsTheRowsMarkOnce)
{
    ColumnsExplorer *e = explorer();
    e->grid()->setRow(ExplorerWindowsFixture::rowOf(*e->grid(), 0, "customer"));
    e->menuAction("mnuExplorerQuickSelect")->trigger();
    const QList<frmQuickSelect *> pickers = ExplorerWindowsFixture::windows<frmQuickSelect>();
    ASSERT_EQ(pickers.size(), 1);
    frmQuickSelect *p = pickers.first();
    // Resizing and processing events lays the grid out, so the cells have on-screen rectangles to
    // click.
    p->resize(700, 400);
    QApplication::processEvents();
    EXPECT_EQ(ExplorerWindowsFixture::column(*p->grid(), 1), (QStringList { "cust_no", "cust_name", "credit" }));
    // A click on either column flips the row's mark once: True after the first click, False after
    // the second.
    for (int col : { 0, 2 }) {
        const QRect cell = p->grid()->visualRect(p->grid()->model()->index(1, col));
        QTest::mouseClick(p->grid()->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(p->grid()->textMatrix(2, 0), "True") << "column " << col;
        QTest::mouseClick(p->grid()->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(p->grid()->textMatrix(2, 0), "False") << "column " << col;
    }
    ExplorerWindowsFixture::saveShot(p, "explorer_quickselect.png");
}

TEST_F(ExplorerSqliteTest, OtherModulesOpenTheColumnsWindowThroughTheRegistry)
{
    const QString lib = GetLibraries().Item(1)->Name();
    // The columns window is created through the registry as other modules would, and opens visible
    // with the table's columns in order.
    ITableColumns *w = Windows::create<ITableColumns>();
    ASSERT_TRUE(w);
    w->InvokeColumnsDisplay(lib, "orders");
    const QList<TableColumns *> windows = ExplorerWindowsFixture::windows<TableColumns>();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows.first()->windowTitle(), lib + " / orders");
    EXPECT_TRUE(windows.first()->isVisible());
    EXPECT_EQ(ExplorerWindowsFixture::column(*windows.first()->grid(), 0), (QStringList { "order_no", "cust_no" }));

    // A table the catalog does not know.
    Windows::create<ITableColumns>()->InvokeColumnsDisplay(lib, "nosuch");
    EXPECT_EQ(ExplorerWindowsFixture::errorOperation(), "Input Error");
    EXPECT_EQ(
        ExplorerWindowsFixture::errorDescription(), "Invalid Library or not pointing to a table in the table list");
}
