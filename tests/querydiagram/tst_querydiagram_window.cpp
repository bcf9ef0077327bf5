// The query diagram window on the offscreen platform, over a SQLite catalog
// (generic ODBC mode): what it draws, the node menus and commands, zoom, printing.
#include "FlowLink.h"
#include "LibDef.h"
#include "PrintPreview.h"
#include "QueryDiagramFixture.h"
#include "QueryDiagramSqliteTest.h"
#include "sqlJoin.h"

#include <PrintDoc.h>
#include <ombRuntime/WinColor.h>

#include <QAction>
#include <QComboBox>
#include <QFontMetricsF>
#include <QMenu>
#include <QRegularExpression>
#include <QToolBar>

// Fixture over the SQLite catalog with a distinct fill and font colour for every node kind, so
// each colour check can tell which option a node used.
class frmQueryDiagramTest : public QueryDiagramSqliteTest
{
protected:
    void SetUp() override
    {
        QueryDiagramSqliteTest::SetUp();
        // When the base setup fails fatally there is no session whose options could be changed.
        if (HasFatalFailure())
            return;
        m_ctx.session.changeOptions([](SessionOptions &o) {
            o.DiagramTableFill = 0x00E0FFE0;
            o.DiagramTableFont = 0x00000080;
            o.DiagramViewFill = 0x00FFE0E0;
            o.DiagramViewFont = 0x00800000;
            o.DiagramJoinFill = 0x00E0E0FF;
            o.DiagramJoinFont = 0x00008000;
            o.DiagramNTEFill = 0x00C0F0F0;
            o.DiagramNTEFont = 0x00404040;
        });
    }
    QueryDiagramWindows m_w;
};

TEST_F(frmQueryDiagramTest, DrawsTablesJoinsAndTableExpressionsWithTheSettingsColours)
{
    frmQueryDiagram *w = m_w.diagram(QStringLiteral(
        "SELECT * FROM customer c JOIN cust_orders v ON v.cust_no = c.cust_no, (SELECT * FROM nosuch) AS q"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ombrix Query Diagram"));
    FlowChart *fc = w->flowChart();
    // ((customer, cust_orders) inner, (nosuch) as q) cross: 3 tables, 2 joins of 2 nodes, 1 table expression.
    EXPECT_EQ(fc->nodes().size(), 8);
    EXPECT_EQ(w->drawnCount(), 8);
    const auto n = [w](int i) { return QueryDiagramWindows::nodeNumbered(w, i); };
    ASSERT_TRUE(n(1) && n(2) && n(3) && n(4) && n(5) && n(6) && n(7) && n(8));
    EXPECT_EQ(n(1)->tag(), QStringLiteral("TABLE"));
    EXPECT_EQ(n(1)->text(), QStringLiteral("SQL Table: 1\r\ncustomer\r\nAlias: c"));
    EXPECT_EQ(n(1)->fillColor(), omb::fromWinColor(0x00E0FFE0));
    EXPECT_EQ(n(1)->textColor(), omb::fromWinColor(0x00000080));
    EXPECT_EQ(n(2)->tag(), QStringLiteral("VIEW"));
    EXPECT_TRUE(n(2)->text().startsWith(QStringLiteral("SQL View: 2\r\ncust_orders")));
    EXPECT_EQ(n(2)->fillColor(), omb::fromWinColor(0x00FFE0E0));
    EXPECT_EQ(n(3)->tag(), QStringLiteral("JOINSYM"));
    EXPECT_TRUE(n(3)->text().isEmpty());
    // The join symbol has a picture and no text; the join kind is shown only as its tooltip.
    EXPECT_FALSE(n(3)->picture().isNull());
    EXPECT_EQ(n(3)->tooltip(), QStringLiteral("Inner Join"));
    EXPECT_EQ(n(4)->tag(), QStringLiteral("JBOX"));
    EXPECT_EQ(n(4)->text(), QStringLiteral("Join Result\r\nc->v"));
    EXPECT_EQ(n(4)->fillColor(), omb::fromWinColor(0x00E0E0FF));
    // The symbol and result nodes of one join share a single box, so either number leads to the
    // same join.
    EXPECT_EQ(w->drawnBox(3), w->drawnBox(4)) << "a join stands under both its numbers";
    EXPECT_EQ(n(5)->tag(), QStringLiteral("TABLE"));
    // A table that is not in the catalog is labelled "Table" rather than "SQL Table".
    EXPECT_TRUE(n(5)->text().startsWith(QStringLiteral("Table: 3\r\nnosuch"))) << "not in the catalog";
    EXPECT_EQ(n(6)->tag(), QStringLiteral("NTE"));
    EXPECT_EQ(n(6)->text(), QStringLiteral("Table Expression\r\nAS: q"));
    EXPECT_EQ(n(6)->fillColor(), omb::fromWinColor(0x00C0F0F0));
    EXPECT_EQ(n(7)->tag(), QStringLiteral("JOINSYM"));
    EXPECT_EQ(n(7)->tooltip(), QStringLiteral("Cross Join"));
    // Links: each operand into its join symbol, the symbol into its result, the inner table into its expression.
    EXPECT_EQ(fc->links().size(), 7);
    EXPECT_EQ(n(1)->outLinks().first()->to(), n(3));
    EXPECT_EQ(n(3)->outLinks().first()->to(), n(4));
    EXPECT_EQ(n(5)->outLinks().first()->to(), n(6));
    // The inner join's result feeds the cross join's symbol at node 7.
    EXPECT_EQ(n(4)->outLinks().first()->to(), n(7));
    // The join symbol is centred on the join box's left edge.
    EXPECT_DOUBLE_EQ(n(3)->left() + n(3)->width() / 2, w->drawnBox(3)->bLeft());

    w->resize(900, 500);
    QApplication::processEvents();
    QueryDiagramWindows::saveShot(w, QStringLiteral("query-diagram.png"));
}

TEST_F(frmQueryDiagramTest, OneTableGivesOneNodeAndNoLink)
{
    frmQueryDiagram *w = m_w.diagram(QStringLiteral("select * from orders"));
    ASSERT_TRUE(w);
    ASSERT_EQ(w->flowChart()->nodes().size(), 1);
    // The only node carries the number 1 as its user data.
    EXPECT_EQ(w->flowChart()->nodes().first()->userData(), 1);
    EXPECT_TRUE(w->flowChart()->links().isEmpty());
    // queryText gives back the statement exactly as it was passed in.
    EXPECT_EQ(w->queryText(), QStringLiteral("select * from orders"));
}

TEST_F(frmQueryDiagramTest, ZoomListSetsBothZoomFactors)
{
    frmQueryDiagram *w = m_w.diagram(QStringLiteral("select * from orders"));
    ASSERT_TRUE(w);
    QComboBox *zoom = w->zoomList();
    ASSERT_EQ(zoom->count(), 8);
    EXPECT_EQ(zoom->currentText(), QStringLiteral("100%"));
    EXPECT_EQ(zoom->itemText(0), QStringLiteral("25%"));
    EXPECT_EQ(zoom->itemText(7), QStringLiteral("200%"));
    zoom->setCurrentIndex(0);
    // The zoom is applied when the combo box is activated, not when its current index changes, so
    // the signal is emitted by hand.
    emit zoom->activated(0);
    EXPECT_EQ(w->flowChart()->xZoom(), 25);
    EXPECT_EQ(w->flowChart()->yZoom(), 25);
    // Index 9 is outside the eight entries, so applyZoom leaves the zoom at 25.
    w->applyZoom(9);
    EXPECT_EQ(w->flowChart()->xZoom(), 25);
    const QStringList keys = { QStringLiteral("Print"), QStringLiteral("PrintProperties") };
    QStringList seen;
    // Only the Print and PrintProperties toolbar actions carry object names; separators and
    // unnamed actions are skipped.
    for (QAction *a : w->toolBar()->actions())
        if (!a->isSeparator() && !a->objectName().isEmpty())
            seen << a->objectName();
    EXPECT_EQ(seen, keys);
}

TEST_F(frmQueryDiagramTest, RightClicksOpenTheMenuOfTheNodeAtAnyZoomAndScroll)
{
    frmQueryDiagram *w = m_w.diagram(QStringLiteral(
        "SELECT * FROM customer c JOIN cust_orders v ON v.cust_no = c.cust_no, (SELECT * FROM nosuch) AS q"));
    ASSERT_TRUE(w);
    w->resize(300, 250);
    QApplication::processEvents();
    // The view node is scrolled into the middle at three zoom settings, so the hit test is checked
    // against both zoom and scroll.
    for (int index : { 0, 3, 7 }) {
        w->applyZoom(index);
        FlowNode *view = QueryDiagramWindows::nodeNumbered(w, 2);
        w->flowChart()->centerOn(view);
        QApplication::processEvents();
        QueryDiagramWindows::rightClick(w, view);
        EXPECT_TRUE(w->tableMenu()->isVisible()) << index;
        EXPECT_EQ(w->currentTable()->TableName, QStringLiteral("cust_orders"));
        EXPECT_TRUE(w->menuAction(QStringLiteral("mnuTableExplodeView"))->isVisible()) << "a view";
        w->tableMenu()->hide();
    }
    w->applyZoom(3);
    QueryDiagramWindows::rightClick(w, QueryDiagramWindows::nodeNumbered(w, 1));
    EXPECT_EQ(w->currentTable()->TableName, QStringLiteral("customer"));
    EXPECT_FALSE(w->menuAction(QStringLiteral("mnuTableExplodeView"))->isVisible()) << "not a view";
    w->tableMenu()->hide();
    // nosuch is not in the catalog, so its table menu has no explode item.
    QueryDiagramWindows::rightClick(w, QueryDiagramWindows::nodeNumbered(w, 5));
    EXPECT_FALSE(w->menuAction(QStringLiteral("mnuTableExplodeView"))->isVisible()) << "not in the catalog";
    w->tableMenu()->hide();

    // Either node of a join finds the same join.
    QueryDiagramWindows::rightClick(w, QueryDiagramWindows::nodeNumbered(w, 3));
    EXPECT_TRUE(w->joinMenu()->isVisible());
    const auto fromSymbol = w->currentJoin();
    w->joinMenu()->hide();
    QueryDiagramWindows::rightClick(w, QueryDiagramWindows::nodeNumbered(w, 4));
    EXPECT_EQ(w->currentJoin(), fromSymbol);
    w->joinMenu()->hide();
    QueryDiagramWindows::rightClick(w, QueryDiagramWindows::nodeNumbered(w, 6));
    EXPECT_TRUE(w->nestMenu()->isVisible());
    EXPECT_TRUE(w->currentNestedTE());
    w->nestMenu()->hide();

    // The background, and a left click on a node, open nothing.
    w->flowChart()->centerOn(QPointF(-50000, -50000));
    // After scrolling far away from the diagram, a right click near the viewport corner lands on
    // empty background.
    QTest::mouseClick(w->flowChart()->viewport(), Qt::RightButton, {}, QPoint(2, 2));
    QTest::mouseClick(w->flowChart()->viewport(), Qt::LeftButton, {},
        w->flowChart()->mapFromScene(QueryDiagramWindows::nodeNumbered(w, 1)->sceneRectTwips().center()));
    EXPECT_FALSE(w->tableMenu()->isVisible() || w->joinMenu()->isVisible() || w->nestMenu()->isVisible());
}

TEST_F(frmQueryDiagramTest, JoinAndTableExpressionTexts)
{
    frmQueryDiagram *w = m_w.diagram(
        QStringLiteral("SELECT * FROM (SELECT K FROM customer) q JOIN orders o ON o.cust_no = q.K AND o.x > 1"));
    ASSERT_TRUE(w);
    // Here node 1 is customer inside q, 2 the expression q, 3 orders, 4 the join symbol and 5 its
    // result.
    QueryDiagramWindows::rightClick(w, QueryDiagramWindows::nodeNumbered(w, 5)); // the join result
    ASSERT_TRUE(w->currentJoin());
    // The prompt answer is queued before the action runs, so the message box it shows returns at
    // once and is recorded.
    m_w.prompt.answer(UserPrompt::Ok);
    w->menuAction(QStringLiteral("mnuJoinShowOn"))->trigger();
    QueryDiagramWindows::rightClick(w, QueryDiagramWindows::nodeNumbered(w, 2)); // the table expression
    m_w.prompt.answer(UserPrompt::Ok);
    w->menuAction(QStringLiteral("mnuNestShowSQL"))->trigger();
    const auto q = m_w.prompt.questions();
    ASSERT_EQ(q.size(), 2);
    EXPECT_EQ(q[0].title, QStringLiteral("SQL On Clause"));
    // The ON text comes back in the parser's spaced token form.
    EXPECT_EQ(q[0].text, QStringLiteral(" o . cust_no = q . K AND o . x > 1"));
    EXPECT_EQ(q[1].title, QStringLiteral("Table Expression Text"));
    EXPECT_EQ(q[1].text, QStringLiteral(" SELECT K FROM customer"));
}

TEST_F(frmQueryDiagramTest, CatalogCommandsAreDisabledWithoutTheirWindowsAndCallTheRightOnes)
{
    frmQueryDiagram *w = m_w.diagram(
        QStringLiteral("SELECT * FROM customer c JOIN (SELECT * FROM orders) o ON o.cust_no = c.cust_no, customer c2"));
    ASSERT_TRUE(w);
    QueryDiagramWindows::rightClick(w, QueryDiagramWindows::nodeNumbered(w, 1));
    // The catalog items are disabled until the catalog windows are registered.
    EXPECT_FALSE(w->menuAction(QStringLiteral("mnuTableColumnsReport"))->isEnabled());
    EXPECT_FALSE(w->menuAction(QStringLiteral("mnuTableShowColumns"))->isEnabled());
    w->tableMenu()->hide();

    m_w.registerCatalogWindows();
    QueryDiagramWindows::rightClick(w, QueryDiagramWindows::nodeNumbered(w, 1));
    EXPECT_TRUE(w->menuAction(QStringLiteral("mnuTableColumnsReport"))->isEnabled());
    w->tableMenu()->hide();
    // Every report is called with the name of library 1, the first library in the catalog.
    const QString lib = GetLibraries().Item(1)->Name();
    const std::vector<std::pair<const char *, const char *>> items = {
        { "mnuTableShowColumns", "Columns" },
        { "mnuTableColumnsReport", "TableColumns" },
        { "mnuTableBasicAttributesReport", "BasicFileAttributes" },
        { "mnuTableShowIndexes", "SqlUsableIndexes" },
        { "mnuTableDBIndexes", "TableIndexes" },
        { "mnuTableIndexSelectivity", "IndexStatistics" },
        { "mnuTableExtDBRelations", "DatabaseRelations" },
        { "mnuTableUniqueValues", "UniqueValues" },
    };
    // Each item must make exactly one recorded report call: the call name, the library and the
    // table.
    for (const auto &[item, call] : items) {
        RecordingReports::calls.clear();
        w->menuAction(QString::fromLatin1(item))->trigger();
        EXPECT_EQ(RecordingReports::calls,
            QStringList({ QStringLiteral("%1 %2 customer").arg(QString::fromLatin1(call), lib) }))
            << item;
    }

    // Combined indexes take every table under the join, the nested ones included, left to right.
    RecordingReports::calls.clear();
    // The last drawn number is the outermost join's result box.
    QueryDiagramWindows::rightClick(w, QueryDiagramWindows::nodeNumbered(w, w->drawnCount()));
    w->menuAction(QStringLiteral("mnuJoinShowIndexes"))->trigger();
    // The list holds customer, orders from inside the nested query, and c2's customer, comma
    // separated and ending in a space.
    EXPECT_EQ(RecordingReports::calls, QStringList({ QStringLiteral("CombinedIndexes customer,orders,customer ") }));

    // A report that fails is reported, not passed on.
    RecordingReports::fail = true;
    w->menuAction(QStringLiteral("mnuTableColumnsReport"))->trigger();
    EXPECT_EQ(QueryDiagramWindows::errorOperation(), QStringLiteral("Columns Report"));
    EXPECT_EQ(QueryDiagramWindows::errorDescription(), QStringLiteral("the report engine is not available"));
    w->menuAction(QStringLiteral("mnuJoinShowIndexes"))->trigger();
    EXPECT_EQ(QueryDiagramWindows::errorOperation(), QStringLiteral("Combined Indexes"));
}

TEST_F(frmQueryDiagramTest, TablesNotInTheCatalogReportTheLookup)
{
    m_w.registerCatalogWindows();
    frmQueryDiagram *w = m_w.diagram(QStringLiteral("SELECT * FROM nosuch"));
    ASSERT_TRUE(w);
    QueryDiagramWindows::rightClick(w, QueryDiagramWindows::nodeNumbered(w, 1));
    w->menuAction(QStringLiteral("mnuTableColumnsReport"))->trigger();
    // The lookup fails before any report is called, and the error keeps the table's lower-case
    // name.
    EXPECT_TRUE(RecordingReports::calls.isEmpty());
    EXPECT_EQ(QueryDiagramWindows::errorOperation(), QStringLiteral("GetTableName"));
    EXPECT_EQ(QueryDiagramWindows::errorDescription(), QStringLiteral("Table: nosuch not found"));
}

TEST_F(frmQueryDiagramTest, PrintsTheStatementAndTheDiagramToPdf)
{
    const QString sql = QStringLiteral("SELECT * FROM customer c JOIN orders o ON o.cust_no = c.cust_no");
    frmQueryDiagram *w = m_w.diagram(sql);
    ASSERT_TRUE(w);
    PrintPreview *preview = w->Print();
    ASSERT_TRUE(preview);
    const PrintDoc &doc = preview->VP();
    EXPECT_EQ(doc.orientation(), PrintDoc::Landscape);
    // The statement and the diagram fit on one landscape page.
    EXPECT_EQ(doc.pageCount(), 1);
    EXPECT_TRUE(doc.pageText(1).contains(sql));
    EXPECT_TRUE(doc.find(QStringLiteral("Join Result")).found());
    EXPECT_TRUE(doc.find(QStringLiteral("Alias: o")).found());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("diagram.pdf"));
    // The save prompt is scripted to return this path, so SaveAsPdf writes there without a dialog.
    m_w.prompt.chooseSave(pdf);
    preview->SaveAsPdf();
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));
    f.close();
    // The PDF's page is wider than high.
    const QByteArray body = [&] {
        QFile whole(pdf);
        return whole.open(QIODevice::ReadOnly) ? whole.readAll() : QByteArray();
    }();
    // The PDF's MediaBox gives the page width and height; a width above the height confirms the
    // landscape page.
    const QRegularExpressionMatch box
        = QRegularExpression(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)"))
              .match(QString::fromLatin1(body));
    ASSERT_TRUE(box.hasMatch());
    EXPECT_GT(box.captured(1).toDouble(), box.captured(2).toDouble());
    delete preview;

    // The printer dialog is answered with a refusal; the check is only that PrintProperties asked
    // for a printer.
    m_w.prompt.answerPrinter([](QPrinter &) { return false; });
    w->PrintProperties();
    EXPECT_EQ(m_w.prompt.kinds().last(), ScriptedUserPrompt::Kind::Printer);
}

TEST_F(frmQueryDiagramTest, DiagramFailuresNameTheParseError)
{
    // draw returns a failure instead of throwing, and opens no window for a statement that cannot
    // be drawn.
    const auto failure = StatementDiagram::draw(QStringLiteral("INSERT INTO T VALUES (1)"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->operation, QStringLiteral("Error parsing statement!"));
    EXPECT_TRUE(failure->description.startsWith(QStringLiteral("No FROM clause")));
    EXPECT_TRUE(QueryDiagramWindows::diagrams().isEmpty());
    const auto syntax = StatementDiagram::draw(QStringLiteral("SELECT * FORM T"));
    ASSERT_TRUE(syntax);
    EXPECT_TRUE(syntax->description.startsWith(QStringLiteral("Syntax Error. Token Id found.")));
}

TEST_F(frmQueryDiagramTest, LongNamesStayInsideTheirBoxes)
{
    frmQueryDiagram *w = m_w.diagram(QStringLiteral("SELECT * FROM QSYS2.SYSTABLE_STATISTICS_HISTORY long_alias_name "
                                                    "LEFT OUTER JOIN customer c ON c.cust_no = long_alias_name.x"));
    ASSERT_TRUE(w);
    FlowNode *first = QueryDiagramWindows::nodeNumbered(w, 1);
    ASSERT_TRUE(first);
    // The room the label needs in the node's own font and text flags is measured against the
    // node's text rectangle.
    const QRectF need
        = QFontMetricsF(first->textFont()).boundingRect(first->textRect(), first->textFlags(), first->text());
    // Half a unit of slack allows for rounding in the measurement.
    EXPECT_LE(need.width(), first->textRect().width() + 0.5);
    EXPECT_LE(need.height(), first->textRect().height() + 0.5);
    w->resize(700, 400);
    QApplication::processEvents();
    QueryDiagramWindows::saveShot(w, QStringLiteral("query-diagram-long-names.png"));
}
