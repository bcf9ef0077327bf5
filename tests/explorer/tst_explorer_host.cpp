// The explorer against the AS/400 host stand-in: the demo library browsed and
// filtered, its CREATE TABLE text run again into another library, the columns
// and indexes windows, the quick select and QuickPick from the host's file
// cross-reference, and its diagram commands opening real ER diagrams and the
// relation candidates sheet.
#include "CatalogModel.h"
#include "CatalogTestSession.h"
#include "ColDef.h"
#include "CreateTableStatement.h"
#include "ERTrace.h"
#include "ExplorerDiagramCommands.h"
#include "ExplorerWindowsFixture.h"
#include "HostSessionTest.h"
#include "IndexesListing.h"
#include "LibDef.h"
#include "MouseDrag.h"
#include "OdbcExec.h"
#include "Ombrix40MainMod.h"
#include "PKDef.h"
#include "RelationCandidatesSheet.h"
#include "TTf2.h"
#include "TableColumns.h"
#include "TableDef.h"
#include "frmMain.h"
#include "frmQuickPickSetup.h"

#include <FlowChart.h>

#include <CodeEditor.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

// Test fixture built on the host session. SetUp resets the catalog model, opens the main
// connection, fixes the two row colour options and only then creates the window fixture. TearDown
// destroys that fixture first, so its windows close and the earlier prompt comes back while the
// connection and catalog are still there.
class ExplorerHostTest : public HostSessionTest
{
protected:
    void SetUp() override
    {
        HostSessionTest::SetUp();
        // When the base class skipped or failed fatally, nothing here runs and m_w stays null, so
        // the reset in TearDown does nothing.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Each test starts from a reset catalog model rather than from libraries an earlier test
        // loaded.
        CatalogModel::Reset();
        openMainConnection();
        // The two row colours are set to fixed values before any grid is drawn, so every explorer
        // grid in these tests uses the same options.
        session.changeOptions([](SessionOptions &o) {
            o.RowColor1 = 16770017;
            o.RowColor2 = 16777215;
        });
        // Created last, so its window registration, scripted prompt and emptied quick tables cover
        // only the test body.
        m_w = std::make_unique<ExplorerWindowsFixture>();
    }
    void TearDown() override
    {
        // The fixture's destructor deletes the explorer, columns, indexes, picker and editor
        // windows still open, then restores the previous prompt. This must happen before the
        // catalog reset below.
        m_w.reset();
        CatalogModel::Reset();
        HostSessionTest::TearDown();
    }

    // Null when SetUp returned early.
    std::unique_ptr<ExplorerWindowsFixture> m_w;
};

TEST_F(ExplorerHostTest, TheDemoLibraryListsFiltersAndSorts)
{
    // explorerOn adds DEMOLIB to the library box if selecting it fails, then fills the grid with
    // ListTables.
    ColumnsExplorer *e = ExplorerWindowsFixture::explorerOn("DEMOLIB");
    omb::FlexGrid *g = e->grid();
    // In Fatal mode the tester checks every change the grid's model makes until this scope ends,
    // and aborts on the first broken model rule.
    QAbstractItemModelTester tester(g->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QStringList all = ExplorerWindowsFixture::column(*g, 0);
    EXPECT_TRUE(all.contains("CUSTOMER")) << all.join(',').toStdString();
    EXPECT_TRUE(all.contains("ORDERS"));
    // The status bar counts the rows shown against the library's table count. For example, 12 rows
    // out of 12 tables gives "Library: DEMOLIB 12 of 12 objects displayed".
    const int total = GetLibrary("DEMOLIB")->Tables().Count();
    EXPECT_EQ(e->statusBar()->currentMessage(),
        QStringLiteral("Library: DEMOLIB %1 of %2 objects displayed").arg(all.size()).arg(total));
    EXPECT_EQ(g->colKey(6), "Library");
    EXPECT_EQ(e->CurrentLibrary(), "DEMOLIB");

    // A typed filter takes effect with Enter; typing and leaving the box do not refilter.
    QLineEdit *filter = e->toolBar()->filterBox();
    // Typing "ord" and then moving focus to the grid must leave the list as it was. processEvents
    // delivers the focus change before the check.
    filter->setFocus();
    QTest::keyClicks(filter, "ord");
    g->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(ExplorerWindowsFixture::column(*g, 0), all);
    filter->setFocus();
    // Only Return applies the filter. Every remaining name must contain ORD in any case, and
    // DBRefresh must then be checked.
    QTest::keyClick(filter, Qt::Key_Return);
    const QStringList filtered = ExplorerWindowsFixture::column(*g, 0);
    EXPECT_FALSE(filtered.isEmpty());
    for (const QString &name : filtered)
        EXPECT_TRUE(name.contains("ORD", Qt::CaseInsensitive)) << name.toStdString();
    EXPECT_TRUE(e->toolBar()->button("DBRefresh")->isChecked());

    // Descending by " # Cols ": numbers in numeric order.
    filter->clear();
    // Clearing the box does not refilter, so the full list is fetched again before sorting.
    e->ListTables();
    // The sort acts on the current column. Column 2 is the column count.
    g->setCol(2);
    e->menuAction("mnuExplorerSortDesc")->trigger();
    // The texts are converted to ints so that the order is checked by number, where "12" sorts
    // above "9". Running is_sorted over the reversed range proves descending order: 12,9,3
    // reversed is 3,9,12.
    QList<int> cols;
    for (const QString &c : ExplorerWindowsFixture::column(*g, 2))
        cols << c.toInt();
    EXPECT_TRUE(std::is_sorted(cols.rbegin(), cols.rend()))
        << ExplorerWindowsFixture::column(*g, 2).join(',').toStdString();

    // The kind keys and the View items follow each other.
    e->toolBar()->button("AL")->trigger();
    // The check goes both ways: the AL key must check the View item, and the physical View item
    // must clear the PF key.
    EXPECT_TRUE(e->menuAction("mnuExpViewAliases")->isChecked());
    e->menuAction("mnuExpViewPhy")->trigger();
    EXPECT_FALSE(e->toolBar()->button("PF")->isChecked());
    // Writes the PNG under "artifacts" in the current directory, and the test fails if saving
    // fails.
    ExplorerWindowsFixture::saveShot(e, "explorer_demolib.png");
}

// DB2 keeps MIXED and "mixed" apart, and a library may hold both among others:
// the explorer lists every file the catalog gives, each under its own name and
// system name, and a look-up by either twin's exact name finds that twin.
TEST_F(ExplorerHostTest, EveryFileOfALibraryWithCaseTwinsIsListed)
{
    // A direct ODBC connection builds the library outside the program, so the explorer sees it
    // only through the catalog.
    OdbcExec exec(connectionString());
    ASSERT_TRUE(exec.connected()) << exec.lastError().toStdString();
    // Taking the process id modulo 100000 keeps the name to at most ten characters. For example,
    // pid 123456 gives EXPTW23456.
    const QString lib = QStringLiteral("EXPTW%1").arg(QCoreApplication::applicationPid() % 100000);
    // The guard drops the schema even when an ASSERT below returns early. It is declared after
    // exec, so it is destroyed first and still has a live connection.
    struct DropSchema
    {
        OdbcExec &exec;
        QString lib;
        ~DropSchema() { exec.exec("drop schema if exists " + lib + " cascade"); }
    } drop { exec, lib };
    // The script drops the schema first, so a schema left behind by an interrupted run does not
    // make the create fail.
    QStringList make { "drop schema if exists " + lib + " cascade", "create schema " + lib };
    // Unquoted names fold to upper case and quoted names keep their case. So MIXED, "mixed" and
    // "Mixed" are three distinct tables, as are "my table" and "MY TABLE".
    const QStringList tables
        = { "AAA", "MIXED", "\"mixed\"", "\"Mixed\"", "\"my table\"", "\"MY TABLE\"", "CUSTOMER_STATISTICS",
              "CUSTOMER_STATUS", "MIXED00001", "ZED", "\"zed\"", "PLAIN1", "PLAIN2", "PLAIN3", "PLAIN4" };
    for (const QString &t : tables)
        make << "create table " + lib + "." + t + " (N INT)";
    ASSERT_TRUE(exec.execAll(make)) << exec.lastError().toStdString();
    // The name-to-system-name map comes straight from QSYS2.SYSTABLES. Both sides are trimmed so
    // that blanks cannot spoil the comparison with the grid texts.
    QMap<QString, QString> catalog;
    for (const QList<QVariant> &row : exec.query("SELECT TABLE_NAME, SYSTEM_TABLE_NAME FROM QSYS2.SYSTABLES "
                                                 "WHERE TABLE_SCHEMA = '"
             + lib + "'"))
        catalog.insert(row.value(0).toString().trimmed(), row.value(1).toString().trimmed());
    // One catalog entry per create statement proves that no two names were folded into one.
    ASSERT_EQ(catalog.size(), tables.size()) << exec.lastError().toStdString();

    ColumnsExplorer *e = ExplorerWindowsFixture::explorerOn(lib);
    omb::FlexGrid *g = e->grid();
    // Columns 0 and 5 are zipped into name-to-system-name pairs. If the maps are equal, the grid
    // has the same names with the same system names.
    const QStringList names = ExplorerWindowsFixture::column(*g, 0);
    const QStringList sysNames = ExplorerWindowsFixture::column(*g, 5);
    QMap<QString, QString> listed;
    for (qsizetype i = 0; i < names.size(); ++i)
        listed.insert(names[i], sysNames.value(i));
    EXPECT_EQ(listed, catalog) << names.join(',').toStdString();
    // A map hides repeats, so the row count is checked too. A row listed twice would still give 15
    // keys but 16 names.
    EXPECT_EQ(names.size(), catalog.size()) << "a row listed twice";
    // %2 appears twice and both places take the count, for example "15 of 15".
    EXPECT_EQ(e->statusBar()->currentMessage(),
        QStringLiteral("Library: %1 %2 of %2 objects displayed").arg(lib).arg(catalog.size()));
    const LibDefPtr l = GetLibrary(lib);
    // Each twin must be found by its exact name and carry its own system name, so "mixed" must not
    // resolve to MIXED.
    for (const QString &name : catalog.keys()) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(l->Table(name));
        EXPECT_EQ(l->Table(name)->Name(), name);
        EXPECT_EQ(l->Table(name)->SysName(), catalog.value(name));
    }
    EXPECT_FALSE(ErrDisplay::exists()) << ExplorerWindowsFixture::errorDescription().toStdString();

    // A row the list cannot take (its name held program-wide by another
    // table) leaves the others listed and is said, not dropped silently.
    DropLibrary(lib);
    // A table definition named "mixed" in this library is put into the program-wide table
    // collection under its qualified name. The next fill therefore finds that row's name already
    // taken.
    const TableDefPtr holder = TableDef::create();
    holder->SetId(lib, QStringLiteral("mixed"));
    CatalogModel::CatalogTables().Add(holder, holder->QualName());
    e->ListTables();
    // Exactly one row is missing; the rest still list.
    EXPECT_EQ(ExplorerWindowsFixture::column(*g, 0).size(), catalog.size() - 1);
    EXPECT_EQ(ExplorerWindowsFixture::errorOperation(), "List Tables");
    // The description must start with the count, the library, and the name with its system name in
    // brackets.
    EXPECT_TRUE(ExplorerWindowsFixture::errorDescription().startsWith(
        QStringLiteral("1 of %1 objects of library %2 could not be listed: mixed (MIXED00001)")
            .arg(catalog.size())
            .arg(lib)))
        << ExplorerWindowsFixture::errorDescription().toStdString();
    // The holder is removed under the same key it was added with.
    CatalogModel::CatalogTables().Remove(holder->QualName());
}

TEST_F(ExplorerHostTest, TheCreateTableTextRecreatesTheTable)
{
    // The target schema EXPLRT is created fresh on the host and dropped by the guard when the test
    // ends.
    OdbcExec exec(connectionString());
    ASSERT_TRUE(exec.connected()) << exec.lastError().toStdString();
    struct DropSchema
    {
        OdbcExec &exec;
        ~DropSchema() { exec.exec("drop schema if exists explrt cascade"); }
    } drop { exec };
    ASSERT_TRUE(exec.execAll({ "drop schema if exists explrt cascade", "create schema explrt" }))
        << exec.lastError().toStdString();

    ColumnsExplorer *e = ExplorerWindowsFixture::explorerOn("DEMOLIB");
    // rowOf compares without case and returns -1 when no row matches. Row 0 is the header, so data
    // rows start at 1.
    const int row = ExplorerWindowsFixture::rowOf(*e->grid(), 0, "ORDERS");
    ASSERT_GE(row, 1);
    e->grid()->setRow(row);
    // The clipboard is given other text first, so the later read proves the command wrote it.
    QApplication::clipboard()->setText("something else");
    // Queues the Ok answer for the information box the command shows.
    m_w->prompt.answer(UserPrompt::Ok);
    e->menuAction("mnuExplorerRetrieveStatment")->trigger();
    // Success is told in an information box, not in the error window.
    ASSERT_EQ(m_w->prompt.questions().size(), 1);
    EXPECT_EQ(m_w->prompt.questions().first().text, "Clipboard now contains Create Table Statement");
    EXPECT_EQ(m_w->prompt.questions().first().icon, UserPrompt::Icon::Information);
    EXPECT_FALSE(ErrDisplay::exists());
    const QString sql = QApplication::clipboard()->text();
    // The text uses CRLF line breaks and the library-qualified name.
    ASSERT_TRUE(sql.startsWith("CREATE TABLE DEMOLIB.ORDERS\r\n(")) << sql.toStdString();
    EXPECT_TRUE(sql.contains(" DEFAULT 'O'")) << "the default survives: " << sql.toStdString();

    QString copy = sql;
    // Only the qualifier in "CREATE TABLE DEMOLIB." is changed, and the text is then run unchanged
    // on the host.
    copy.replace("CREATE TABLE DEMOLIB.", "CREATE TABLE EXPLRT.");
    ASSERT_TRUE(exec.exec(copy)) << exec.lastError().toStdString() << "\n" << sql.toStdString();

    // Both tables are read back through the program's catalog. Columns are numbered from 1, and
    // each column must match in name, type, nullability and whether it has a default.
    const TableDefPtr original = GetLibrary("DEMOLIB")->Table("ORDERS");
    const TableDefPtr made = GetLibrary("EXPLRT")->Table("ORDERS");
    ASSERT_TRUE(made);
    ASSERT_EQ(made->Columns().Count(), original->Columns().Count());
    for (int i = 1; i <= original->Columns().Count(); ++i) {
        const ColDefPtr a = original->Column(i);
        const ColDefPtr b = made->Column(i);
        EXPECT_EQ(b->Name(), a->Name()) << i;
        EXPECT_EQ(b->dtype(), a->dtype()) << a->Name().toStdString();
        EXPECT_TRUE(b->SameType(*a)) << a->Name().toStdString();
        EXPECT_EQ(b->Nullable(), a->Nullable()) << a->Name().toStdString();
        EXPECT_EQ(b->HasDefault(), a->HasDefault()) << a->Name().toStdString();
    }
    // Compares the default expressions as the host reports them for both tables, beyond the
    // HasDefault flag.
    EXPECT_EQ(CreateTableStatement::hostDefaults("EXPLRT", "ORDERS"),
        CreateTableStatement::hostDefaults("DEMOLIB", "ORDERS"));
    // The primary key comes along.
    ASSERT_TRUE(original->PrimaryKey());
    EXPECT_TRUE(sql.contains("PRIMARY KEY (")) << sql.toStdString();
    ASSERT_TRUE(made->PrimaryKey());
    // The new table's key must list the same columns as the original's.
    EXPECT_EQ(made->PrimaryKey()->ColList(), original->PrimaryKey()->ColList());
}

TEST_F(ExplorerHostTest, ColumnsAndIndexesWindowsOfATable)
{
    ColumnsExplorer *e = ExplorerWindowsFixture::explorerOn("DEMOLIB");
    const int row = ExplorerWindowsFixture::rowOf(*e->grid(), 0, "CUSTOMER");
    ASSERT_GE(row, 1);
    e->grid()->setRow(row);

    e->menuAction("mnuExplorerShowColumns")->trigger();
    // windows<T> casts every top-level widget to T, so exactly one columns window must be open.
    const QList<TableColumns *> cols = ExplorerWindowsFixture::windows<TableColumns>();
    ASSERT_EQ(cols.size(), 1);
    TableColumns *c = cols.first();
    EXPECT_EQ(c->windowTitle(), "DEMOLIB / CUSTOMER");
    omb::FlexGrid *g = c->grid();
    QAbstractItemModelTester tester(g->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Header row texts are padded with spaces.
    EXPECT_EQ(g->textMatrix(0, 4), " Prec ");
    EXPECT_EQ(g->textMatrix(0, 5), " Scale ");
    const int credit = ExplorerWindowsFixture::rowOf(*g, 0, "CREDIT_LIMIT");
    ASSERT_GE(credit, 1);
    // The expected cells are length 11, precision 11 and scale 2 for CREDIT_LIMIT, and length 20
    // with an empty scale for CITY.
    EXPECT_EQ(g->textMatrix(credit, 3), "11");
    EXPECT_EQ(g->textMatrix(credit, 4), "11");
    EXPECT_EQ(g->textMatrix(credit, 5), "2");
    // Column 9 holds the fully qualified name library.table.column.
    EXPECT_EQ(g->textMatrix(credit, 9), "DEMOLIB.CUSTOMER.CREDIT_LIMIT");
    const int city = ExplorerWindowsFixture::rowOf(*g, 0, "CITY");
    EXPECT_EQ(g->textMatrix(city, 3), "20");
    EXPECT_EQ(g->textMatrix(city, 5), "");

    // The filter applies only on the refresh button. "cust" leaves CUST_NO and CUST_NAME, in grid
    // order.
    c->findChild<QLineEdit *>("txtColumnFilter")->setText("cust");
    c->findChild<QPushButton *>("cmdRefreshColumns")->click();
    EXPECT_EQ(ExplorerWindowsFixture::column(*g, 0), (QStringList { "CUST_NO", "CUST_NAME" }));
    // With no match, the grid keeps a single row and has no fixed rows.
    c->findChild<QLineEdit *>("txtColumnFilter")->setText("no such column");
    c->findChild<QPushButton *>("cmdRefreshColumns")->click();
    EXPECT_EQ(g->rows(), 1);
    EXPECT_EQ(g->fixedRows(), 0);
    ExplorerWindowsFixture::saveShot(c, "explorer_columns.png");

    e->menuAction("mnuExplorerShowIndexes")->trigger();
    const QList<IndexesListing *> ixs = ExplorerWindowsFixture::windows<IndexesListing>();
    ASSERT_EQ(ixs.size(), 1);
    // In the indexes grid, column 4 holds the key column name. The row for CUST_NAME shows key
    // position 1, ascending order and type VARCHAR.
    omb::FlexGrid *ix = ixs.first()->grid();
    QAbstractItemModelTester ixTester(ix->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QStringList names = ExplorerWindowsFixture::column(*ix, 4);
    EXPECT_TRUE(names.contains("CUST_NAME")) << names.join(',').toStdString();
    const int byName = ExplorerWindowsFixture::rowOf(*ix, 4, "CUST_NAME");
    EXPECT_EQ(ix->textMatrix(byName, 3), "1");
    EXPECT_EQ(ix->textMatrix(byName, 5), "Asc");
    EXPECT_EQ(ix->textMatrix(byName, 6), "VARCHAR");
    ExplorerWindowsFixture::saveShot(ixs.first(), "explorer_indexes.png");
}

TEST_F(ExplorerHostTest, QuickSelectRunsTheMarkedColumnsInANewEditor)
{
    ColumnsExplorer *e = ExplorerWindowsFixture::explorerOn("DEMOLIB");
    e->grid()->setRow(ExplorerWindowsFixture::rowOf(*e->grid(), 0, "ORDERS"));
    e->menuAction("mnuExplorerQuickSelect")->trigger();
    const QList<frmQuickSelect *> pickers = ExplorerWindowsFixture::windows<frmQuickSelect>();
    ASSERT_EQ(pickers.size(), 1);
    frmQuickSelect *p = pickers.first();
    EXPECT_EQ(p->windowTitle(), "Quick Select: DEMOLIB.ORDERS");
    QAbstractItemModelTester tester(p->grid()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    // Nothing marked: refused, no editor.
    m_w->prompt.answer(UserPrompt::Ok);
    p->findChild<QPushButton *>("cmdMakeSel")->click();
    ASSERT_EQ(m_w->prompt.asked().size(), 1);
    EXPECT_EQ(m_w->prompt.asked().first().question.text, "You need to select at least one column to continue.");
    EXPECT_TRUE(ExplorerWindowsFixture::windows<frmDocument>().isEmpty());

    // Marked in the order 3, 1: listed in grid order.
    p->grid()->setTextMatrix(3, 0, "True");
    p->grid()->setTextMatrix(1, 0, "True");
    p->findChild<QPushButton *>("cmdMakeSel")->click();
    const QList<frmDocument *> editors = ExplorerWindowsFixture::windows<frmDocument>();
    ASSERT_EQ(editors.size(), 1);
    // With marked names A and C, the expected text is "SELECT \r\n\tA, \r\n\tC \r\n FROM
    // DEMOLIB.ORDERS;".
    const QString expected = QStringLiteral("SELECT \r\n\t%1, \r\n\t%2 \r\n FROM DEMOLIB.ORDERS;")
                                 .arg(p->grid()->textMatrix(1, 1), p->grid()->textMatrix(3, 1));
    EXPECT_EQ(editors.first()->editor()->text(), expected);
    // On failure, panel 3 of the editor's status is printed.
    EXPECT_FALSE(editors.first()->StatementFailed()) << editors.first()->panelText(3).toStdString();
    EXPECT_TRUE(p->isVisible()) << "the picker stays open";
}

TEST_F(ExplorerHostTest, QuickPickSetupAddsFromTheCrossReferenceAndF4InsertsAColumn)
{
    // Entered in lower case, the table goes in as DEMOLIB.ORDERS with alias T1. The grid gains one
    // row below its header and the table box is emptied.
    frmQuickPickSetup *s = frmQuickPickSetup::showShared();
    s->libraryBox()->setEditText("demolib");
    s->tableBox()->setText("orders");
    s->findChild<QPushButton *>("cmdTableAdd")->click();
    ASSERT_EQ(QuickTables::Count(), 1) << ExplorerWindowsFixture::errorDescription().toStdString();
    const QuickTables::TablePtr t = QuickTables::Item(1);
    EXPECT_EQ(t->key(), "DEMOLIB.ORDERS");
    EXPECT_EQ(t->Alias, "T1");
    EXPECT_EQ(t->TableDescription, "Order headers");
    ASSERT_GE(t->columns().Count(), 5);
    EXPECT_EQ(s->grid()->rows(), 2);
    EXPECT_TRUE(s->tableBox()->text().isEmpty());

    // Two Ok answers are queued for two refused adds. The duplicate is caught despite different
    // case, and the not-found message repeats the library as typed.
    m_w->prompt.answer(UserPrompt::Ok);
    s->libraryBox()->setEditText("DemoLib");
    s->tableBox()->setText("Orders");
    s->findChild<QPushButton *>("cmdTableAdd")->click();
    m_w->prompt.answer(UserPrompt::Ok);
    s->tableBox()->setText("nosuch");
    s->findChild<QPushButton *>("cmdTableAdd")->click();
    ASSERT_EQ(m_w->prompt.asked().size(), 2);
    EXPECT_EQ(m_w->prompt.asked().at(0).question.text, "Table already exists in quicktables!");
    EXPECT_EQ(m_w->prompt.asked().at(1).question.text, "Table nosuch is not found in libary DemoLib");
    EXPECT_EQ(m_w->prompt.asked().at(1).question.title, "Table not found");

    // The Command1 button stores the check box into QuickTables::IncludeAlias, which makes the
    // inserted column carry the alias.
    s->includeAlias()->setChecked(true);
    s->findChild<QPushButton *>("Command1")->click();
    EXPECT_TRUE(QuickTables::IncludeAlias());

    // F4 in an editor: the pop-up lists the columns; Enter picks the first one.
    frmDocument *doc = frmDocument::NewSqlEditor();
    // Caret column 7 lies between the two spaces of "select  from x". Inserting "T1.X" there gives
    // "select T1.X from x".
    doc->editor()->setText("select  from x");
    doc->editor()->setCaret(0, 7);
    // Queued before the key press, this fires on a later pass of an event loop and can reach the
    // pop-up F4 opens. It presses Return in gridPT only if a visible frmQuickPick exists.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "frmQuickPick" && w->isVisible())
                QTest::keyClick(w->findChild<QWidget *>("gridPT"), Qt::Key_Return);
    });
    QTest::keyClick(doc->editor(), Qt::Key_F4);
    const QString first = t->columns().Item(1)->ColumnName;
    EXPECT_EQ(doc->editor()->text(), "select T1." + first + " from x");
}

TEST_F(ExplorerHostTest, ThePickerFindsATableByItsSystemName)
{
    const TableDefPtr stats = GetLibrary("DEMOLIB")->Table("CUSTOMER_STATISTICS");
    ASSERT_TRUE(stats);
    // This table's system name differs from its name, so the look-up by system name is meaningful.
    ASSERT_NE(stats->SysName().trimmed(), stats->Name());
    auto *p = new frmQuickSelect;
    // Given the system name, the picker resolves to the long name. Its grid holds 5 rows: the
    // header and four data rows.
    ASSERT_TRUE(p->Setup(stats->SysName(), "DEMOLIB", 0));
    EXPECT_EQ(p->vTbl(), "CUSTOMER_STATISTICS");
    EXPECT_EQ(p->grid()->rows(), 5);
    // An unknown file returns false and opens the error window under "Input Error".
    EXPECT_FALSE(p->Setup("NOSUCHFILE", "DEMOLIB", 0));
    EXPECT_EQ(ExplorerWindowsFixture::errorOperation(), "Input Error");
    // The picker was created here and never handed over, so the test deletes it.
    delete p;
}

TEST_F(ExplorerHostTest, AFillWhileTheHostLoadYieldsIsDroppedAndAClosedExplorerIsLeftAlone)
{
    QObject owner;
    auto log = std::make_shared<ProgressLog>();
    // Every table load now reports to a RecordingProgress sharing this log, whose whileLoading
    // callback runs during the load.
    Windows::registerFactory<ITableLoadProgress>(
        [log]() -> ITableLoadProgress * { return new RecordingProgress(log); }, &owner);
    ColumnsExplorer *e = ColumnsExplorer::ShowDatabaseExplorer();
    int nested = 0;
    // Each callback starts a fill while another is running. At least one must happen, and the
    // outer fill must still leave ORDERS listed.
    log->whileLoading = [&] {
        ++nested;
        e->ListTables();
    };
    ExplorerWindowsFixture::explorerOn("DEMOLIB");
    EXPECT_GE(nested, 1);
    EXPECT_TRUE(ExplorerWindowsFixture::column(*e->grid(), 0).contains("ORDERS"));

    // DROP LIBRARY makes the next ListTables load the library again, so the callback runs.
    DropLibrary("DEMOLIB");
    QPointer<ColumnsExplorer> watched(e);
    // The explorer is deleted in the middle of its own fill. The QPointer turns null once the
    // widget is destroyed, and the fill must return without touching it.
    log->whileLoading = [&] { delete e; };
    e->ListTables();
    EXPECT_FALSE(watched);
    // The callbacks capture locals by reference, so the last one is cleared before those locals
    // go.
    log->whileLoading = nullptr;
}

namespace {

// The ER diagram windows open now, in the frame.
QList<TTf2 *> diagrams()
{
    // Events are handled and deferred deletes delivered first, so windows already closed with
    // deleteLater are not counted. Only frame windows whose widget is a TTf2 are returned.
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<TTf2 *> out;
    for (QMdiSubWindow *s : Ombrix40MainMod::MainFrame->mdiArea()->subWindowList())
        if (auto *d = qobject_cast<TTf2 *>(s->widget()))
            out << d;
    return out;
}

QStringList nodeNames(TTf2 *d)
{
    QStringList out;
    for (const ERDnodePtr &n : d->ERtobj()->NodesByTable().Items())
        out << n->Table->Name();
    // Sorted, so the checks do not depend on the order in which the diagram keeps its nodes.
    out.sort();
    return out;
}

// Marks the picker's row of the column and presses "&Go!".
void pickAndGo(frmQuickSelect *picker, const QString &column)
{
    // Column 1 of the picker holds the column names. An ASSERT here returns only from this helper,
    // so the caller's later checks fail instead.
    const int row = ExplorerWindowsFixture::rowOf(*picker->grid(), 1, column);
    ASSERT_GT(row, 0) << column.toStdString();
    picker->grid()->setTextMatrix(row, 0, QStringLiteral("True"));
    picker->findChild<QPushButton *>(QStringLiteral("cmdMakeSel"))->click();
}

} // namespace

// Adds a main frame, so diagram and candidates windows open as frame windows. TTf2 and
// RelationCandidatesSheet are registered with this fixture's owner.
class ExplorerDiagramHostTest : public ExplorerHostTest
{
protected:
    void SetUp() override
    {
        ExplorerHostTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        session->dimensions().InitDimensions();
        // The windows open in a frame, as in the program.
        m_frame = new frmMain;
        // The command code opens its windows in the frame through this global.
        Ombrix40MainMod::MainFrame = m_frame;
        m_frame->resize(1280, 800);
        m_frame->show();
        TTf2::registerWindow(&m_owner);
        RelationCandidatesSheet::registerWindow(&m_owner);
    }
    void TearDown() override
    {
        // Frame windows are closed and their deferred deletes delivered before the frame goes. The
        // global is cleared so no later code reaches a deleted frame.
        if (m_frame) {
            m_frame->mdiArea()->closeAllSubWindows();
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            delete m_frame;
            Ombrix40MainMod::MainFrame = nullptr;
        }
        ExplorerHostTest::TearDown();
    }

    QObject m_owner;
    frmMain *m_frame = nullptr;
};

TEST_F(ExplorerDiagramHostTest, TheFourDiagramCommandsOpenDrawAndTakeATableDraggedFromTheList)
{
    ColumnsExplorer *e = ExplorerWindowsFixture::explorerOn("DEMOLIB");
    // Emitting aboutToShow runs the same enable-state update as opening the menu.
    emit e->explorerMenu()->aboutToShow();
    for (const char *item : { "mnuExplorerBlankDiagram", "mnuExplorerDiagram", "mnuExplorerFindRelatedTables",
             "mnuExplorerReportsRelationsExtended" })
        EXPECT_TRUE(e->menuAction(item)->isEnabled()) << item;

    // "&Blank Diagram", then a table row of the list dragged onto it.
    e->menuAction("mnuExplorerBlankDiagram")->trigger();
    QList<TTf2 *> open = diagrams();
    ASSERT_EQ(open.size(), 1);
    TTf2 *blank = open.first();
    EXPECT_TRUE(blank->isVisible());
    EXPECT_EQ(blank->windowTitle(), "Blank Database Diagram");
    EXPECT_EQ(blank->ERtobj()->NodesByTable().Count(), 0);
    // The window opens at its own size, not squeezed to the diagram control's hint.
    EXPECT_GE(blank->width(), 600);
    EXPECT_GE(blank->height(), 380);

    omb::FlexGrid *g = e->grid();
    const int ordersRow = ExplorerWindowsFixture::rowOf(*g, 0, "ORDERS");
    ASSERT_GT(ordersRow, 0);
    // Precondition: ORDERS is flagged relational ("Y").
    ASSERT_EQ(GetLibrary("DEMOLIB")->Table("ORDERS")->pRelational(), "Y");
    QWidget *target = blank->AF()->viewport();
    const QPoint at(80, 80);
    // Tiling makes the explorer and the blank diagram visible side by side. Both drop points must
    // be reachable by the mouse before any drag is tried.
    m_frame->mdiArea()->tileSubWindows();
    QApplication::processEvents();
    ASSERT_TRUE(mouseReaches(target, at));
    ASSERT_TRUE(mouseReaches(target, at + QPoint(300, 0)));
    // Returns the centre of the cell at a row, in the column with the given key.
    auto cellAt = [g](int row, const QString &key) {
        return g->visualRect(g->gridModel()->indexOf(row, g->colIndex(key))).center();
    };
    // Presses that start no drag: without Ctrl, with Ctrl and Shift, with Ctrl
    // and Alt, in a column other than the two names.
    struct NoDrag
    {
        const char *key;
        Qt::KeyboardModifiers modifiers;
    } noDrags[] = {
        { "TableName", Qt::NoModifier },
        { "TableName", Qt::ControlModifier | Qt::ShiftModifier },
        { "TableName", Qt::ControlModifier | Qt::AltModifier },
        { "Description", Qt::ControlModifier },
        { "Library", Qt::ControlModifier },
    };
    // Each case is first scrolled into view. Then no drag may start and the diagram stays empty.
    for (const NoDrag &c : noDrags) {
        g->scrollTo(g->gridModel()->indexOf(ordersRow, g->colIndex(c.key)));
        EXPECT_FALSE(mouseDrag(g->viewport(), cellAt(ordersRow, c.key), c.modifiers, target, at).started)
            << c.key << " " << c.modifiers.toInt();
        EXPECT_EQ(blank->ERtobj()->NodesByTable().Count(), 0);
    }
    // The left button with Ctrl alone, in " System Name " and in " Table Name ".
    const int dragRow = ExplorerWindowsFixture::rowOf(*g, 0, "CUSTOMER");
    ASSERT_GT(dragRow, 0);
    g->scrollTo(g->gridModel()->indexOf(dragRow, g->colIndex("SystemName")));
    // A Ctrl drag from the system name cell carries "name<TAB>library" as a copy, and the diagram
    // accepts it.
    const MouseDragResult bySystemName
        = mouseDrag(g->viewport(), cellAt(dragRow, "SystemName"), Qt::ControlModifier, target, at);
    ASSERT_TRUE(bySystemName.started);
    EXPECT_EQ(bySystemName.text, "CUSTOMER\tDEMOLIB");
    EXPECT_EQ(bySystemName.actions, Qt::CopyAction);
    EXPECT_TRUE(bySystemName.dropAccepted);
    EXPECT_EQ(nodeNames(blank), QStringList { "CUSTOMER" }) << blank->statusText().toStdString();
    g->scrollTo(g->gridModel()->indexOf(ordersRow, 0));
    // The second table is dropped 300 pixels to the right, so the two nodes land apart.
    ASSERT_TRUE(
        mouseDrag(g->viewport(), cellAt(ordersRow, "TableName"), Qt::ControlModifier, target, at + QPoint(300, 0))
            .started);
    EXPECT_EQ(nodeNames(blank), (QStringList { "CUSTOMER", "ORDERS" })) << blank->statusText().toStdString();
    EXPECT_FALSE(blank->AF()->nodes().isEmpty());
    ExplorerWindowsFixture::saveShot(blank, "explorer_blank_diagram_drop.png");

    // "Diagram FK Related Table": the declared chain around the orders.
    e->menuAction("mnuExplorerDiagram")->trigger();
    open = diagrams();
    ASSERT_EQ(open.size(), 2);
    // Whichever window is not the blank one, whatever order the frame lists them in.
    TTf2 *related = open.first() == blank ? open.last() : open.first();
    EXPECT_TRUE(related->isVisible());
    EXPECT_EQ(related->windowTitle(), "DEMOLIB / ORDERS");
    // Four nodes joined by three links.
    EXPECT_EQ(nodeNames(related), (QStringList { "CUSTOMER", "ORDERS", "ORDER_LINE", "PRODUCT" }));
    EXPECT_EQ(related->ERtobj()->LinksByKey().Count(), 3);
    ExplorerWindowsFixture::saveShot(related, "explorer_fk_diagram.png");
    EXPECT_EQ(ExplorerWindowsFixture::errorDescription(), QString());

    // "Find Non Declared Related Tables": the statistics drawn with the customer they refer to.
    const int statsRow = ExplorerWindowsFixture::rowOf(*g, 0, "CUSTOMER_STATISTICS");
    ASSERT_GT(statsRow, 0);
    // The statistics row becomes current. The queued answer "0" is taken by the input box the
    // command shows.
    g->setRow(statsRow);
    ExplorerWindowsFixture::answerInputBox("0");
    e->menuAction("mnuExplorerFindRelatedTables")->trigger();
    ASSERT_TRUE(e->diagramCommands()->CSelFrm());
    // The picker opens in mode 1 for this command and in mode 2 for the extended report.
    EXPECT_EQ(e->diagramCommands()->CSelFrm()->Mymode(), 1);
    pickAndGo(e->diagramCommands()->CSelFrm(), "CUST_NO");
    open = diagrams();
    ASSERT_EQ(open.size(), 3);
    TTf2 *inferred = nullptr;
    // The new window is the one that is neither of the two earlier ones.
    for (TTf2 *d : open)
        if (d != blank && d != related)
            inferred = d;
    ASSERT_TRUE(inferred);
    EXPECT_TRUE(inferred->isVisible());
    EXPECT_EQ(inferred->windowTitle(), "DEMOLIB");
    EXPECT_TRUE(nodeNames(inferred).contains("CUSTOMER")) << nodeNames(inferred).join(',').toStdString();
    EXPECT_TRUE(nodeNames(inferred).contains("CUSTOMER_STATISTICS"));
    EXPECT_GE(inferred->ERtobj()->LinksByKey().Count(), 1);
    ExplorerWindowsFixture::saveShot(inferred, "explorer_inferred_diagram.png");

    // "Extended DB Replations": no diagram stays; the candidates sheet lists the customer.
    ExplorerWindowsFixture::answerInputBox("0");
    e->menuAction("mnuExplorerReportsRelationsExtended")->trigger();
    ASSERT_TRUE(e->diagramCommands()->CSelFrm());
    EXPECT_EQ(e->diagramCommands()->CSelFrm()->Mymode(), 2);
    pickAndGo(e->diagramCommands()->CSelFrm(), "CUST_NO");
    // The count stays at three: the search opened no diagram window that remains.
    EXPECT_EQ(diagrams().size(), 3) << "the search's own window went";
    RelationCandidatesSheet *sheet = RelationCandidatesSheet::sheet();
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowTitle(), "Relation Candidates: DEMOLIB / CUSTOMER_STATISTICS");
    omb::FlexGrid *pg = sheet->grid();
    // In the candidates sheet, column 7 holds the related table. The CUSTOMER row must point from
    // CUSTOMER_STATISTICS as "PK TO" on CUST_NO.
    const int customerRow = ExplorerWindowsFixture::rowOf(*pg, 7, "CUSTOMER");
    ASSERT_GT(customerRow, 0);
    EXPECT_EQ(pg->textMatrix(customerRow, 4), "CUSTOMER_STATISTICS");
    EXPECT_EQ(pg->textMatrix(customerRow, 10), "PK TO");
    EXPECT_EQ(pg->textMatrix(customerRow, 11), "CUST_NO");
    EXPECT_EQ(ExplorerWindowsFixture::errorDescription(), QString());
    // The sheet must sit in a frame window that is the active one and carries the same title.
    auto *sheetWindow = qobject_cast<QMdiSubWindow *>(sheet->parentWidget());
    ASSERT_TRUE(sheetWindow) << "the sheet is a window of the frame";
    EXPECT_EQ(m_frame->mdiArea()->activeSubWindow(), sheetWindow);
    EXPECT_EQ(sheetWindow->windowTitle(), "Relation Candidates: DEMOLIB / CUSTOMER_STATISTICS");
    // Pending events are handled before the whole frame is grabbed.
    QApplication::processEvents();
    ExplorerWindowsFixture::saveShot(m_frame, "explorer_diagrams_and_candidates.png");
}
