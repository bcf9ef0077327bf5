// The ER diagram against the AS/400 host stand-in: the demo library's declared
// key chain traced both ways, the undeclared relation of its statistics table
// inferred, a blank diagram filled by drops, saved, reloaded and printed to PDF.
#include "CatalogHostTest.h"
#include "ERTraceDrawing.h"
#include "ErdLinkTextChecks.h"
#include "ErdTestHelpers.h"
#include "ErrDisplay.h"
#include "FlowChart.h"
#include "FlowLink.h"
#include "FlowNode.h"
#include "OdbcExec.h"
#include "PKDef.h"
#include "PrintPreview.h"
#include "ScriptedUserPrompt.h"
#include "TTf2.h"
#include "TableBox.h"
#include "TableDef.h"
#include "frmTraceStatus.h"

#include <QLabel>

#include <PrintDoc.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/WinColor.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>

class ErDiagramHostTest : public CatalogHostTest
{
protected:
    void SetUp() override
    {
        CatalogHostTest::SetUp();
        // Nothing below runs when the base set-up skipped the test or failed fatally.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Dimensions are set before the window is built, since the table boxes take their sizes
        // from them.
        m_ctx->session->dimensions().InitDimensions();
        // Unloading the error window means errorDescription reports only this test's errors: it
        // returns an empty string when no error window exists.
        ErrDisplay::unload();
        m_window = new TTf2;
        m_window->resize(1100, 700);
        m_window->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // Deleting through the QPointer is harmless if the window is already gone, because the
        // pointer is then null.
        delete m_window.data();
        ErrDisplay::unload();
        CatalogHostTest::TearDown();
    }
    static TableDefPtr demo(const char *name) { return GetLibrary(QStringLiteral("DEMOLIB"))->Table(name); }
    // Each node is written as "NAME@level", for example "CUSTOMER@-1", in the order NodesByTable
    // holds them.
    QStringList nodes() const
    {
        QStringList out;
        for (const ERDnodePtr &n : m_window->ERtobj()->NodesByTable().Items())
            out << QStringLiteral("%1@%2").arg(n->Table->Name()).arg(n->Level);
        return out;
    }
    // Each link candidate is written as "from->to(columns)", for example
    // "ORDERS->CUSTOMER(CUST_NO)".
    QStringList links() const
    {
        QStringList out;
        for (const LinkCandidatePtr &c : m_window->ERtobj()->LinksByKey().Items())
            out << QStringLiteral("%1->%2(%3)").arg(c->Tbl1->Name(), c->Tbl2->Name(), c->FromCols());
        return out;
    }
    static QString errorDescription() { return ErdTestHelpers::errorDescription(); }
    static void saveShot(QWidget *w, const QString &name) { ErdTestHelpers::saveShot(w, name); }

    ScriptedUserPrompt prompt;
    QPointer<TTf2> m_window;
};

TEST_F(ErDiagramHostTest, TheDemoKeyChainIsTracedBothWays)
{
    ASSERT_TRUE(demo("ORDERS"));
    m_window->DrawERD(demo("ORDERS"));
    ASSERT_EQ(errorDescription(), QString());
    // Levels follow the references from ORDERS at 0. CUSTOMER, which ORDERS refers to, is at -1.
    // ORDER_LINE, which refers to ORDERS, is at 1. PRODUCT, which ORDER_LINE refers to, is at 1 -
    // 1 = 0.
    EXPECT_EQ(nodes(), (QStringList { "ORDERS@0", "CUSTOMER@-1", "ORDER_LINE@1", "PRODUCT@0" }));
    EXPECT_EQ(links(),
        (QStringList { "ORDERS->CUSTOMER(CUST_NO)", "ORDER_LINE->PRODUCT(PROD_NO)", "ORDER_LINE->ORDERS(ORDER_NO)" }));
    ERTraceDrawing *d = m_window->drawing();
    TableBox *customer = d->box(demo("CUSTOMER")->QualName());
    TableBox *orders = d->box(demo("ORDERS")->QualName());
    TableBox *product = d->box(demo("PRODUCT")->QualName());
    TableBox *line = d->box(demo("ORDER_LINE")->QualName());
    ASSERT_TRUE(customer && orders && product && line);
    EXPECT_EQ(customer->Tnode()->left(), 200);
    // ORDERS and PRODUCT are both at level 0, so they must share a left edge.
    EXPECT_EQ(orders->Tnode()->left(), product->Tnode()->left()) << "one level column";
    EXPECT_GT(product->Tnode()->top(), orders->Tnode()->top());
    EXPECT_GT(line->Tnode()->left(), orders->Tnode()->left());
    EXPECT_EQ(customer->HeaderNode()->toolTip(), "Customer master");
    EXPECT_TRUE(customer->GetCnode("CUST_NO")->font().bold());
    // The link count, less two links for each node beyond the four tables, must be 3. For example,
    // 10 nodes need 12 + 3 = 15 links.
    EXPECT_EQ(m_window->AF()->links().size() - 2 * int(m_window->AF()->nodes().size() - 4), 3)
        << "three relation links besides the ties of the boxes";
    // A link end sits at the free site of its box that faces the other box's centre;
    // the rows of the paired columns do not place it.
    for (const LinkCandidatePtr &c : m_window->ERtobj()->LinksByKey().Items()) {
        TableBox *from = d->box(c->Tbl1->QualName());
        TableBox *to = d->box(c->Tbl2->QualName());
        FlowLink *l = d->GetAFLink(c);
        ASSERT_TRUE(from && to && l) << c->Key.toStdString();
        const QList<QPointF> pts = l->points();
        // Each relation link must be drawn with exactly four points; its first and last points are
        // the sites of its two boxes.
        ASSERT_EQ(pts.size(), 4);
        EXPECT_EQ(pts.first(), QPointF(from->SiteX(c->FromSite), from->SiteY(c->FromSite)));
        EXPECT_EQ(from->SiteSide(c->FromSite), from->GetSide(to->xc, to->yc));
        EXPECT_EQ(pts.last(), QPointF(to->SiteX(c->ToSite), to->SiteY(c->ToSite)));
        EXPECT_EQ(to->SiteSide(c->ToSite), to->GetSide(from->xc, from->yc));
    }
    // at(1) takes the second entry, which the links() check above puts at ORDER_LINE->PRODUCT; the
    // next assertion guards that order.
    const LinkCandidatePtr toProduct = m_window->ERtobj()->LinksByKey().Items().at(1);
    ASSERT_EQ(toProduct->Tbl2, demo("PRODUCT"));
    EXPECT_EQ(line->SiteSide(toProduct->FromSite), 3) << "the product box lies below and left of the order line";
    EXPECT_EQ(product->SiteSide(toProduct->ToSite), 0);
    ErdTestHelpers::expectLinkTextsClear(m_window->AF());
    saveShot(m_window, QStringLiteral("er-diagram-demo-orders.png"));

    // Redrawing from CUSTOMER renumbers the levels from the new start: ORDERS goes to 1,
    // ORDER_LINE to 2, and PRODUCT, which ORDER_LINE refers to, to 1. MaxLevel is ORDER_LINE's 2.
    m_window->DrawERD(demo("CUSTOMER"));
    EXPECT_EQ(nodes(), (QStringList { "CUSTOMER@0", "ORDERS@1", "ORDER_LINE@2", "PRODUCT@1" }));
    EXPECT_EQ(m_window->ERtobj()->LinksByKey().Count(), 3);
    EXPECT_EQ(m_window->ERtobj()->MaxLevel(), 2);
}

TEST_F(ErDiagramHostTest, InferenceFindsTheUndeclaredRelationOfTheStatistics)
{
    const TableDefPtr stats = demo("CUSTOMER_STATISTICS");
    ASSERT_TRUE(stats);
    // With false, the search gathers candidates without drawing: the flow chart stays empty and
    // the trace holds only the source table's node.
    const L2Coll<LinkCandidatePtr> hidden = m_window->DrawXmatch(stats, QStringList { "CUST_NO" }, false);
    ASSERT_EQ(errorDescription(), QString());
    EXPECT_EQ(m_window->AF()->nodes().size(), 0) << "not drawn";
    EXPECT_EQ(m_window->ERtobj()->NodesByTable().Count(), 1);
    // Subset keyed by CUSTOMER's qualified name gathers the candidates that point at CUSTOMER.
    const auto customerGroup = hidden.Subset(demo("CUSTOMER")->QualName());
    ASSERT_TRUE(customerGroup);
    QStringList found;
    for (const LinkCandidatePtr &x : *customerGroup)
        found << x->Key + ' ' + x->ReasonCode + ' ' + x->FromCols();
    ASSERT_FALSE(found.isEmpty());
    // The primary key of the customer, then the index the key stands on.
    EXPECT_EQ(found.first(), "p1 Primary Key from `Target CUST_NO");
    const LinkCandidatePtr c = customerGroup->Item(1);
    EXPECT_EQ(c->ReasonCode, "Primary Key from `Target");
    EXPECT_TRUE(c->Key.startsWith('p')) << c->Key.toStdString();
    EXPECT_EQ(c->Tbl1, stats);
    EXPECT_EQ(c->FromCols(), "CUST_NO");
    EXPECT_EQ(c->ToCols(), "CUST_NO");
    EXPECT_TRUE(c->IsUnique());

    // The status window follows the search, step and status line.
    QStringList shown;
    // The handlers are hooked up when drawing starts, so they attach to the trace object used for
    // this drawing. record reads the two status labels only while traceStatus returns a window.
    QObject::connect(m_window, &TTf2::drawingStarted, m_window, [this, &shown] {
        const auto record = [this, &shown] {
            if (frmTraceStatus *s = m_window->traceStatus())
                shown << s->Label1()->text() + " | " + s->Label2()->text();
        };
        ERTrace *t = m_window->ERtobj();
        QObject::connect(t, &ERTrace::TablesRecovered, m_window, record);
        QObject::connect(t, &ERTrace::EvalingLinkCandidates, m_window, record);
        QObject::connect(t, &ERTrace::FoundCandidate, m_window, record);
    });
    const L2Coll<LinkCandidatePtr> drawn = m_window->DrawXmatch(stats, QStringList { "CUST_NO" }, true);
    ASSERT_GE(shown.size(), 3);
    EXPECT_TRUE(shown.first().startsWith("Processing Tables | ")) << shown.first().toStdString();
    EXPECT_TRUE(shown.first().endsWith(" found"));
    // The "found" count in the evaluation step may be 1 or 2, so either line is accepted.
    EXPECT_TRUE(shown.contains("Evaluating Candidates | 2 found") || shown.contains("Evaluating Candidates | 1 found"))
        << shown.join('\n').toStdString();
    EXPECT_TRUE(shown.last().startsWith("Evaluating Candidates | Infrence from`Target found, "))
        << shown.last().toStdString();
    // The drawn search must find as many candidates as the hidden one, and the status window must
    // be gone once drawing ends.
    EXPECT_EQ(drawn.FullCount(), hidden.FullCount());
    EXPECT_EQ(m_window->traceStatus(), nullptr);
    const ERDnodePtr customer = m_window->ERtobj()->GetNode(demo("CUSTOMER")->QualName());
    ASSERT_TRUE(customer);
    EXPECT_EQ(customer->Level, -1) << "the source refers to it";
    const LinkCandidatePtr k = m_window->ERtobj()->GetLink("k0");
    ASSERT_TRUE(k);
    // Finds the drawn flow link for candidate k0; if several have that key, the last one is kept.
    FlowLink *l = nullptr;
    for (FlowLink *x : m_window->AF()->links())
        if (x->key() == "k0")
            l = x;
    ASSERT_TRUE(l);
    EXPECT_EQ(omb::toWinColor(l->color()), 255u);
    ErdTestHelpers::expectLinkTextsClear(m_window->AF());
    saveShot(m_window, QStringLiteral("er-diagram-inferred.png"));
}

TEST_F(ErDiagramHostTest, ABlankDiagramTakesDropsAndIsSavedReloadedAndPrinted)
{
    m_window->BlankDrawing();
    // DropTable takes "TABLE\tLIBRARY"; the next call shows that spaces around either part are
    // accepted.
    ASSERT_TRUE(m_window->DropTable(QStringLiteral("ORDERS\tDEMOLIB"), QPoint(10, 10)))
        << m_window->statusText().toStdString();
    ASSERT_TRUE(m_window->DropTable(QStringLiteral(" CUSTOMER \t DEMOLIB "), QPoint(10, 250)));
    // Dropping CUSTOMER after ORDERS adds the declared link between them without any further call.
    EXPECT_EQ(links(), QStringList { "ORDERS->CUSTOMER(CUST_NO)" });
    // An unknown table returns false and adds no node, so the count stays at the two tables
    // dropped.
    EXPECT_FALSE(m_window->DropTable(QStringLiteral("NOSUCH\tDEMOLIB"), QPoint(10, 10)));
    EXPECT_EQ(m_window->ERtobj()->NodesByTable().Count(), 2);

    QTemporaryDir dir;
    const QString file = dir.filePath("demo.omd");
    // The prompt is scripted before Save so that the save dialog is answered with this file.
    prompt.chooseSave(file);
    ASSERT_TRUE(m_window->Save());
    FlowChart reloaded;
    // The file is read into a separate FlowChart, so the node count and ORDERS' position are
    // compared against what Save actually wrote.
    ASSERT_TRUE(reloaded.load(file)) << reloaded.errorString().toStdString();
    EXPECT_EQ(reloaded.nodes().size(), m_window->AF()->nodes().size());
    ASSERT_TRUE(reloaded.node(demo("ORDERS")->QualName()));
    EXPECT_EQ(
        reloaded.node(demo("ORDERS")->QualName())->pos(), m_window->AF()->node(demo("ORDERS")->QualName())->pos());

    // The preview returned by Print is closed and deleted by the test itself.
    PrintPreview *preview = m_window->Print();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->VP().orientation(), PrintDoc::Landscape);
    const QString pdf = dir.filePath("demo.pdf");
    ASSERT_TRUE(preview->VP().saveAsPdf(pdf));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A written PDF starts with the bytes "%PDF".
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));
    preview->close();
    delete preview;
}

TEST_F(ErDiagramHostTest, ColumnNamesWithQuotesReachTheMatchQueryIntact)
{
    OdbcExec exec(QStringLiteral("DSN=%1;UID=%2;PWD=%3;").arg(dsn(), user(), password()));
    ASSERT_TRUE(exec.connected()) << exec.lastError().toStdString();
    // Dropping the schema first removes any leftover from an earlier run that stopped before the
    // cleanup at the end, which no failed ASSERT reaches.
    exec.execAll({ "drop schema if exists erdq cascade" });
    ASSERT_TRUE(
        exec.execAll({ "create schema erdq", "create table erdq.src (\"O'K\" integer primary key, note char(4))",
            "create table erdq.dst (dst_no integer primary key, \"O'K\" integer)" }))
        << exec.lastError().toStdString();
    // The library and table are looked up as ERDQ and SRC, in upper case, although they were
    // created in lower case.
    const TableDefPtr src = GetLibrary(QStringLiteral("ERDQ"))->Table(QStringLiteral("SRC"));
    ASSERT_TRUE(src);
    ASSERT_TRUE(src->Column(QStringLiteral("O'K"))) << "the catalog lists the column";
    // A single group must come back, with DST paired through the source's primary key column
    // "O'K".
    const L2Coll<LinkCandidatePtr> found = m_window->DrawXmatch(src, QStringList { "O'K" }, true);
    EXPECT_EQ(errorDescription(), QString());
    ASSERT_EQ(found.Count(), 1);
    // El().Item(1)->Item(1) takes the first candidate of the first group.
    const LinkCandidatePtr c = found.El().Item(1)->Item(1);
    EXPECT_EQ(c->ReasonCode, "Primary Key From Source");
    EXPECT_EQ(c->Tbl1->Name(), "DST");
    EXPECT_EQ(c->FromCols(), "O'K");
    exec.execAll({ "drop schema if exists erdq cascade" });
}
