// The query diagram against the AS/400 host stand-in: the demo library's view
// drawn from the host catalog, exploded into its own diagram, and printed.
#include "AS400Utils.h"
#include "CatalogModel.h"
#include "HostSessionTest.h"
#include "LibDef.h"
#include "PrintPreview.h"
#include "QueryDiagramFixture.h"
#include "TableDef.h"
#include "sqlSimpleTable.h"

#include <PrintDoc.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/WinColor.h>

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>

// Fixture for tests that run against the AS/400 host session; each test starts with the main
// connection open and the diagram view, table and join colours set, with the view font colour set
// to 0.
class frmQueryDiagramHostTest : public HostSessionTest
{
protected:
    void SetUp() override
    {
        HostSessionTest::SetUp();
        // A skipped or fatally failed base setup leaves no host session, so the catalog and
        // connection steps below are not attempted.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The catalog model is reset before the connection opens and again in TearDown, so catalog
        // entries loaded by one test cannot show up in the next.
        CatalogModel::Reset();
        openMainConnection();
        session.changeOptions([](SessionOptions &o) {
            o.DiagramViewFill = 12171773;
            o.DiagramViewFont = 0;
            o.DiagramTableFill = 16777215;
            o.DiagramJoinFill = 16777215;
        });
    }
    void TearDown() override
    {
        CatalogModel::Reset();
        HostSessionTest::TearDown();
    }

    // Keeps the diagram windows opened by a test and the errors and prompts they raise, so the
    // checks can reach them through QueryDiagramWindows.
    QueryDiagramWindows m_w;
};

TEST_F(frmQueryDiagramHostTest, TheDemoViewExplodesIntoItsOwnDiagram)
{
    // A view on its own in the FROM clause draws as a single VIEW node, and its fill is the
    // DiagramViewFill set in SetUp.
    frmQueryDiagram *w = m_w.diagram(QStringLiteral("select * from demolib.cust_orders"));
    ASSERT_TRUE(w);
    ASSERT_EQ(w->flowChart()->nodes().size(), 1);
    FlowNode *view = QueryDiagramWindows::nodeNumbered(w, 1);
    EXPECT_EQ(view->tag(), QStringLiteral("VIEW"));
    // The node text is the kind and number, then the name as written in lower case, and each line
    // ends in CRLF.
    EXPECT_EQ(view->text(), QStringLiteral("SQL View: 1\r\ncust_orders\r\n"));
    EXPECT_EQ(view->fillColor(), omb::fromWinColor(12171773));

    QueryDiagramWindows::rightClick(w, view);
    QAction *explode = w->menuAction(QStringLiteral("mnuTableExplodeView"));
    ASSERT_TRUE(explode->isVisible());
    ASSERT_TRUE(explode->isEnabled());
    // The popup is hidden before the action runs, so the explosion happens with no menu still
    // open.
    w->tableMenu()->hide();
    explode->trigger();
    // An empty error description means the explosion reported nothing.
    EXPECT_EQ(QueryDiagramWindows::errorDescription(), QString());
    const QList<frmQueryDiagram *> all = QueryDiagramWindows::diagrams();
    ASSERT_EQ(all.size(), 2);
    // The exploded diagram is whichever of the two open windows is not the original.
    frmQueryDiagram *inner = all.first() == w ? all.last() : all.first();
    // customer joined with orders: two tables, the join symbol and its result.
    EXPECT_EQ(inner->flowChart()->nodes().size(), 4);
    // Inside the exploded view the numbering starts again at 1: customer, then orders, then the
    // join symbol at 3 and its result box at 4.
    FlowNode *customer = QueryDiagramWindows::nodeNumbered(inner, 1);
    ASSERT_TRUE(customer);
    EXPECT_EQ(customer->tag(), QStringLiteral("TABLE"));
    EXPECT_TRUE(customer->text().startsWith(QStringLiteral("SQL Table: 1\r\n"))) << customer->text().toStdString();
    EXPECT_EQ(QueryDiagramWindows::nodeNumbered(inner, 3)->tag(), QStringLiteral("JOINSYM"));
    EXPECT_EQ(QueryDiagramWindows::nodeNumbered(inner, 4)->tag(), QStringLiteral("JBOX"));
    // Exploding draws the view's definition in a new window and leaves the source diagram with its
    // single node.
    EXPECT_EQ(w->flowChart()->nodes().size(), 1) << "the first window stays as it was";
    inner->resize(700, 450);
    QApplication::processEvents();
    QueryDiagramWindows::saveShot(inner, QStringLiteral("query-diagram-exploded.png"));

    // Print returns a preview that the caller owns, so the test deletes it at the end.
    PrintPreview *preview = inner->Print();
    ASSERT_TRUE(preview);
    QTemporaryDir dir;
    EXPECT_TRUE(preview->VP().saveAsPdf(dir.filePath(QStringLiteral("view.pdf"))));
    // The printed document must contain the join result box's caption.
    EXPECT_TRUE(preview->VP().find(QStringLiteral("Join Result")).found());
    delete preview;
}

TEST_F(frmQueryDiagramHostTest, LookupsUpperCaseNamesAndNeverRegisterAnUnknownLibrary)
{
    LibDefPtr lib;
    TableDefPtr table;
    sqlSimpleTable t;
    t.Schema = QStringLiteral("demolib");
    t.TableName = QStringLiteral("customer");
    // Lower-case schema and table names still resolve, and the definitions that come back carry
    // the host's upper-case names.
    frmQueryDiagram::GetTableName(t, lib, table);
    ASSERT_TRUE(lib && table);
    EXPECT_EQ(lib->Name(), QStringLiteral("DEMOLIB"));
    EXPECT_EQ(table->Name(), QStringLiteral("CUSTOMER"));

    t.Schema = QStringLiteral("NOSUCHLIB");
    // The library count is taken before the failing lookup, so the check below can show that the
    // lookup added no library.
    const int libraries = GetLibraries().Count();
    try {
        frmQueryDiagram::GetTableName(t, lib, table);
        ADD_FAILURE() << "an unknown library";
    } catch (const OmbError &e) {
        EXPECT_EQ(e.number(), 32131);
        EXPECT_EQ(e.source(), QStringLiteral("GetTableName"));
        EXPECT_EQ(e.description(), QStringLiteral("Library: NOSUCHLIB not found"));
    }
    // A failed lookup neither registers the unknown library nor changes the library count.
    EXPECT_EQ(GetLibraries().Count(), libraries);
    EXPECT_FALSE(GetLibraries().Contains(QStringLiteral("NOSUCHLIB")));

    t.Schema = QStringLiteral("DEMOLIB");
    t.TableName = QStringLiteral("nosuch");
    try {
        frmQueryDiagram::GetTableName(t, lib, table);
        ADD_FAILURE() << "an unknown table";
    } catch (const OmbError &e) {
        // The table name in the message is upper-cased, unlike the SQLite catalog test, where it
        // keeps its lower case.
        EXPECT_EQ(e.description(), QStringLiteral("Table: NOSUCH not found"));
    }
}

TEST_F(frmQueryDiagramHostTest, ExplodingATableWithoutDefinitionReportsIt)
{
    frmQueryDiagram *w = m_w.diagram(QStringLiteral("select * from DEMOLIB.CUSTOMER"));
    ASSERT_TRUE(w);
    QueryDiagramWindows::rightClick(w, QueryDiagramWindows::nodeNumbered(w, 1));
    // The explode item is hidden for a plain table, so only a direct call can reach ExplodeView
    // for one.
    EXPECT_FALSE(w->menuAction(QStringLiteral("mnuTableExplodeView"))->isVisible());
    w->tableMenu()->hide();
    // Run anyway (as a stale menu could): the host has no definition for a table.
    w->ExplodeView();
    // The failure is reported through the error display under the operation "AS400Utils", not
    // thrown out of ExplodeView.
    EXPECT_EQ(QueryDiagramWindows::errorOperation(), QStringLiteral("AS400Utils"));
    EXPECT_EQ(QueryDiagramWindows::errorDescription(), QStringLiteral("View Definition is not available"));
    // A failed explosion opens no second window.
    EXPECT_EQ(QueryDiagramWindows::diagrams().size(), 1);
}

TEST_F(frmQueryDiagramHostTest, ViewDefinitionsComeFromTheHostCrossReference)
{
    AS400Utils utils;
    // The view name is given in upper case; the definition text holds the FROM clause with its
    // lower-case library and alias.
    const QString definition = utils.GetViewDefinition(QStringLiteral("DEMOLIB"), QStringLiteral("CUST_ORDERS"));
    EXPECT_TRUE(definition.contains(QStringLiteral("demolib.customer c"), Qt::CaseInsensitive))
        << definition.toStdString();
    // The returned definition has no statement terminator at its end.
    EXPECT_FALSE(definition.endsWith(QLatin1Char(';')));
    try {
        utils.GetViewDefinition(QStringLiteral("DEMOLIB"), QStringLiteral("NOSUCH"));
        ADD_FAILURE() << "no such view";
    } catch (const OmbError &e) {
        // An unknown view throws this number, source and message rather than returning an empty
        // definition.
        EXPECT_EQ(e.number(), 123321123);
        EXPECT_EQ(e.source(), QStringLiteral("AS400Utils"));
        EXPECT_EQ(e.description(), QStringLiteral("Error Retrieveing View Definition"));
    }
}

TEST_F(frmQueryDiagramHostTest, EveryExplosionOpensAWindowOfItsOwn)
{
    // Each explosion opens one more window; the diagram it came from stays as it was.
    frmQueryDiagram *w = m_w.diagram(
        QStringLiteral("select * from demolib.cust_orders v join demolib.customer c on c.cust_no = v.cust_no"));
    ASSERT_TRUE(w);
    // Four nodes: the view, customer, and the join's symbol and result box; the view is node 1.
    ASSERT_EQ(w->flowChart()->nodes().size(), 4);
    QueryDiagramWindows::rightClick(w, QueryDiagramWindows::nodeNumbered(w, 1));
    w->tableMenu()->hide();
    w->menuAction(QStringLiteral("mnuTableExplodeView"))->trigger();
    EXPECT_EQ(QueryDiagramWindows::diagrams().size(), 2);
    // The same view is exploded a second time from the unchanged source window; that is allowed
    // and opens a third window.
    QueryDiagramWindows::rightClick(w, QueryDiagramWindows::nodeNumbered(w, 1));
    w->tableMenu()->hide();
    w->menuAction(QStringLiteral("mnuTableExplodeView"))->trigger();
    EXPECT_EQ(QueryDiagramWindows::diagrams().size(), 3);
    EXPECT_EQ(QueryDiagramWindows::errorDescription(), QString());
}
