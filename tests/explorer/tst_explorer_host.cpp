// The explorer against the AS/400 host stand-in: the demo library browsed and
// filtered, its CREATE TABLE text run again into another library, the columns
// and indexes windows, the quick select and QuickPick from the host's file
// cross-reference.
#include "CatalogModel.h"
#include "CatalogTestSession.h"
#include "ColDef.h"
#include "CreateTableStatement.h"
#include "ExplorerWindowsFixture.h"
#include "HostSessionTest.h"
#include "IndexesListing.h"
#include "LibDef.h"
#include "OdbcExec.h"
#include "TableColumns.h"
#include "TableDef.h"
#include "frmQuickPickSetup.h"

#include <CodeEditor.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

class ExplorerHostTest : public HostSessionTest
{
protected:
    void SetUp() override
    {
        HostSessionTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CatalogModel::Reset();
        openMainConnection();
        session.changeOptions([](SessionOptions &o) {
            o.RowColor1 = 16770017;
            o.RowColor2 = 16777215;
        });
        m_w = std::make_unique<ExplorerWindowsFixture>();
    }
    void TearDown() override
    {
        m_w.reset();
        CatalogModel::Reset();
        HostSessionTest::TearDown();
    }

    std::unique_ptr<ExplorerWindowsFixture> m_w;
};

TEST_F(ExplorerHostTest, TheDemoLibraryListsFiltersAndSorts)
{
    ColumnsExplorer *e = ExplorerWindowsFixture::explorerOn("DEMOLIB");
    omb::FlexGrid *g = e->grid();
    QAbstractItemModelTester tester(g->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QStringList all = ExplorerWindowsFixture::column(*g, 0);
    EXPECT_TRUE(all.contains("CUSTOMER")) << all.join(',').toStdString();
    EXPECT_TRUE(all.contains("ORDERS"));
    const int total = GetLibrary("DEMOLIB")->Tables().Count();
    EXPECT_EQ(e->statusBar()->currentMessage(),
        QStringLiteral("Library: DEMOLIB %1 of %2 objects displayed").arg(all.size()).arg(total));
    EXPECT_EQ(g->colKey(6), "Library");
    EXPECT_EQ(e->CurrentLibrary(), "DEMOLIB");

    // A typed filter takes effect when the filter box loses the focus.
    QLineEdit *filter = e->toolBar()->filterBox();
    filter->setFocus();
    QTest::keyClicks(filter, "ord");
    g->setFocus();
    QApplication::processEvents();
    const QStringList filtered = ExplorerWindowsFixture::column(*g, 0);
    EXPECT_FALSE(filtered.isEmpty());
    for (const QString &name : filtered)
        EXPECT_TRUE(name.contains("ORD", Qt::CaseInsensitive)) << name.toStdString();
    EXPECT_TRUE(e->toolBar()->button("DBRefresh")->isChecked());

    // Descending by " # Cols ": numbers in numeric order.
    filter->clear();
    e->ListTables();
    g->setCol(2);
    e->menuAction("mnuExplorerSortDesc")->trigger();
    QList<int> cols;
    for (const QString &c : ExplorerWindowsFixture::column(*g, 2))
        cols << c.toInt();
    EXPECT_TRUE(std::is_sorted(cols.rbegin(), cols.rend()))
        << ExplorerWindowsFixture::column(*g, 2).join(',').toStdString();

    // The kind keys and the View items follow each other.
    e->toolBar()->button("AL")->trigger();
    EXPECT_TRUE(e->menuAction("mnuExpViewAliases")->isChecked());
    e->menuAction("mnuExpViewPhy")->trigger();
    EXPECT_FALSE(e->toolBar()->button("PF")->isChecked());
    ExplorerWindowsFixture::saveShot(e, "explorer_demolib.png");
}

TEST_F(ExplorerHostTest, TheCreateTableTextRecreatesTheTable)
{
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
    const int row = ExplorerWindowsFixture::rowOf(*e->grid(), 0, "ORDERS");
    ASSERT_GE(row, 1);
    e->grid()->setRow(row);
    QApplication::clipboard()->setText("something else");
    e->menuAction("mnuExplorerRetrieveStatment")->trigger();
    EXPECT_EQ(ExplorerWindowsFixture::errorOperation(), "Information...");
    EXPECT_EQ(ExplorerWindowsFixture::errorDescription(), "Clipboard now contains Create Table Statement");
    const QString sql = QApplication::clipboard()->text();
    ASSERT_TRUE(sql.startsWith("CREATE TABLE DEMOLIB.ORDERS\r\n(")) << sql.toStdString();
    EXPECT_TRUE(sql.contains(" DEFAULT 'O'")) << "the default survives: " << sql.toStdString();

    QString copy = sql;
    copy.replace("CREATE TABLE DEMOLIB.", "CREATE TABLE EXPLRT.");
    ASSERT_TRUE(exec.exec(copy)) << exec.lastError().toStdString() << "\n" << sql.toStdString();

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
    EXPECT_EQ(CreateTableStatement::hostDefaults("EXPLRT", "ORDERS"),
        CreateTableStatement::hostDefaults("DEMOLIB", "ORDERS"));
}

TEST_F(ExplorerHostTest, ColumnsAndIndexesWindowsOfATable)
{
    ColumnsExplorer *e = ExplorerWindowsFixture::explorerOn("DEMOLIB");
    const int row = ExplorerWindowsFixture::rowOf(*e->grid(), 0, "CUSTOMER");
    ASSERT_GE(row, 1);
    e->grid()->setRow(row);

    e->menuAction("mnuExplorerShowColumns")->trigger();
    const QList<TableColumns *> cols = ExplorerWindowsFixture::windows<TableColumns>();
    ASSERT_EQ(cols.size(), 1);
    TableColumns *c = cols.first();
    EXPECT_EQ(c->windowTitle(), "DEMOLIB / CUSTOMER");
    omb::FlexGrid *g = c->grid();
    QAbstractItemModelTester tester(g->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(g->textMatrix(0, 4), " Prec ");
    EXPECT_EQ(g->textMatrix(0, 5), " Scale ");
    const int credit = ExplorerWindowsFixture::rowOf(*g, 0, "CREDIT_LIMIT");
    ASSERT_GE(credit, 1);
    EXPECT_EQ(g->textMatrix(credit, 3), "11");
    EXPECT_EQ(g->textMatrix(credit, 4), "11");
    EXPECT_EQ(g->textMatrix(credit, 5), "2");
    EXPECT_EQ(g->textMatrix(credit, 9), "DEMOLIB.CUSTOMER.CREDIT_LIMIT");
    const int city = ExplorerWindowsFixture::rowOf(*g, 0, "CITY");
    EXPECT_EQ(g->textMatrix(city, 3), "20");
    EXPECT_EQ(g->textMatrix(city, 5), "");

    c->findChild<QLineEdit *>("txtColumnFilter")->setText("cust");
    c->findChild<QPushButton *>("cmdRefreshColumns")->click();
    EXPECT_EQ(ExplorerWindowsFixture::column(*g, 0), (QStringList { "CUST_NO", "CUST_NAME" }));
    c->findChild<QLineEdit *>("txtColumnFilter")->setText("no such column");
    c->findChild<QPushButton *>("cmdRefreshColumns")->click();
    EXPECT_EQ(g->rows(), 1);
    EXPECT_EQ(g->fixedRows(), 0);
    ExplorerWindowsFixture::saveShot(c, "explorer_columns.png");

    e->menuAction("mnuExplorerShowIndexes")->trigger();
    const QList<IndexesListing *> ixs = ExplorerWindowsFixture::windows<IndexesListing>();
    ASSERT_EQ(ixs.size(), 1);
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
    const QString expected = QStringLiteral("SELECT \r\n\t%1, \r\n\t%2 \r\n FROM DEMOLIB.ORDERS;")
                                 .arg(p->grid()->textMatrix(1, 1), p->grid()->textMatrix(3, 1));
    EXPECT_EQ(editors.first()->editor()->text(), expected);
    EXPECT_FALSE(editors.first()->StatementFailed()) << editors.first()->panelText(3).toStdString();
    EXPECT_TRUE(p->isVisible()) << "the picker stays open";
}

TEST_F(ExplorerHostTest, QuickPickSetupAddsFromTheCrossReferenceAndF4InsertsAColumn)
{
    frmQuickPickSetup *s = frmQuickPickSetup::showShared();
    s->libraryBox()->setEditText("demolib");
    s->tableBox()->setText("orders");
    s->findChild<QPushButton *>("cmdTableAdd")->click();
    ASSERT_EQ(QuickTables::Count(), 1) << ExplorerWindowsFixture::errorDescription().toStdString();
    const QuickTables::TablePtr t = QuickTables::Item(1);
    EXPECT_EQ(t->key(), "DEMOLIB.ORDERS");
    EXPECT_EQ(t->Alias, "1T");
    EXPECT_EQ(t->TableDescription, "Order headers");
    ASSERT_GE(t->columns().Count(), 5);
    EXPECT_EQ(s->grid()->rows(), 2);
    EXPECT_TRUE(s->tableBox()->text().isEmpty());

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

    s->includeAlias()->setChecked(true);
    s->findChild<QPushButton *>("Command1")->click();
    EXPECT_TRUE(QuickTables::IncludeAlias());

    // F4 in an editor: the pop-up lists the columns; Enter picks the first one.
    frmDocument *doc = frmDocument::NewSqlEditor();
    doc->editor()->setText("select  from x");
    doc->editor()->setCaret(0, 7);
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "frmQuickPick" && w->isVisible())
                QTest::keyClick(w->findChild<QWidget *>("gridPT"), Qt::Key_Return);
    });
    QTest::keyClick(doc->editor(), Qt::Key_F4);
    const QString first = t->columns().Item(1)->ColumnName;
    EXPECT_EQ(doc->editor()->text(), "select 1T." + first + " from x");
}

TEST_F(ExplorerHostTest, ThePickerFindsATableByItsSystemName)
{
    const TableDefPtr stats = GetLibrary("DEMOLIB")->Table("CUSTOMER_STATISTICS");
    ASSERT_TRUE(stats);
    ASSERT_NE(stats->SysName().trimmed(), stats->Name());
    auto *p = new frmQuickSelect;
    ASSERT_TRUE(p->Setup(stats->SysName(), "DEMOLIB", 0));
    EXPECT_EQ(p->vTbl(), "CUSTOMER_STATISTICS");
    EXPECT_EQ(p->grid()->rows(), 5);
    EXPECT_FALSE(p->Setup("NOSUCHFILE", "DEMOLIB", 0));
    EXPECT_EQ(ExplorerWindowsFixture::errorOperation(), "Input Error");
    delete p;
}

TEST_F(ExplorerHostTest, AFillWhileTheHostLoadYieldsIsDroppedAndAClosedExplorerIsLeftAlone)
{
    QObject owner;
    auto log = std::make_shared<ProgressLog>();
    Windows::registerFactory<ITableLoadProgress>(
        [log]() -> ITableLoadProgress * { return new RecordingProgress(log); }, &owner);
    ColumnsExplorer *e = ColumnsExplorer::ShowDatabaseExplorer();
    int nested = 0;
    log->whileLoading = [&] {
        ++nested;
        e->ListTables();
    };
    ExplorerWindowsFixture::explorerOn("DEMOLIB");
    EXPECT_GE(nested, 1);
    EXPECT_TRUE(ExplorerWindowsFixture::column(*e->grid(), 0).contains("ORDERS"));

    DropLibrary("DEMOLIB");
    QPointer<ColumnsExplorer> watched(e);
    log->whileLoading = [&] { delete e; };
    e->ListTables();
    EXPECT_FALSE(watched);
    log->whileLoading = nullptr;
}
