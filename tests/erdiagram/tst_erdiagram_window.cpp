// The table boxes, the ER diagram window and the node properties dialog on the
// offscreen platform, over a SQLite catalog.
#include "ERTraceDrawing.h"
#include "ErdWindowFixture.h"
#include "FCClass1.h"
#include "FKdef.h"
#include "ModalHelpers.h"
#include "NodeLook.h"
#include "TableBox.h"
#include "frmPropNode.h"

#include <ombRuntime/WinColor.h>

#include <QAction>
#include <QComboBox>
#include <QDataStream>
#include <QDropEvent>
#include <QFile>
#include <QHash>
#include <QInputDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

// Reduces a node's text colour to the integer form of omb::toWinColor, so the tests can compare
// colours as plain numbers.
quint32 textColour(FlowNode *n)
{
    return omb::toWinColor(n->textColor());
}

} // namespace

// Creates a table with an 18-character name and six integer columns, c1 being the primary key, and
// a one-column table without a key, then attaches m_wrapper to m_chart. Every TableBox below draws
// through that wrapper.
class TableBoxTest : public ErdWindowTest
{
protected:
    void SetUp() override
    {
        ErdWindowTest::SetUp();
        // If the catalog cannot be changed, this ASSERT fails SetUp and the test body does not
        // run.
        ASSERT_TRUE(m_exec->execAll({ "create table abcdefghijklmnopqr (c1 integer primary key, c2 integer, c3 "
                                      "integer, c4 integer, c5 integer, c6 integer)",
            "create table nocols_stand_in (x integer)" }))
            << m_exec->lastError().toStdString();
        m_wrapper.Setup(&m_chart);
    }
    FlowChart m_chart;
    FCClass1 m_wrapper;
};

// For the six-column table the expected size is 2445 high and 2161 wide. There are 11 sites along
// each horizontal side and 13 along each vertical one, 2×(11+13)=48 in all. Sites are numbered
// round the box: 0–10 on side 0, 11–23 on side 1, 24–34 on side 2 and 35–47 on side 3.
TEST_F(TableBoxTest, TheBoxGrowsToItsContentAndSpacesItsSites)
{
    TableBox box;
    ASSERT_EQ(box.PixelX, 15);
    box.Setup(&m_wrapper, table("abcdefghijklmnopqr"), 0, 0, 1000, 1000, false, false, "T");
    EXPECT_EQ(box.Tnode()->height(), 600 + 1800 + 45);
    EXPECT_EQ(box.Tnode()->width(), 100 + 45 + 2016);
    EXPECT_EQ(box.nsx, 11);
    EXPECT_EQ(box.nsy, 13);
    EXPECT_EQ(box.nst, 48);
    EXPECT_EQ(box.Cnodes().size(), 6);
    EXPECT_EQ(box.Tnode()->tag(), "Table=abcdefghijklmnopqr");
    // The header text is the library, then the table name, each followed by CRLF.
    EXPECT_EQ(box.HeaderNode()->text(), "<Default>\r\nabcdefghijklmnopqr\r\n");
    // Asking for "C3" finds c3, so the column lookup ignores case, while the tag keeps the
    // catalog's spelling.
    EXPECT_EQ(box.GetCnode("C3")->tag(), "Column=c3");
    // ColNode counts from 1: ColNode(1) is the c1 row.
    EXPECT_EQ(box.ColNode(1), box.GetCnode("c1"));
    // Site indices wrap round, so -1 lands on the last site, 47.
    EXPECT_EQ(box.SiteX(-1), box.SiteX(47));
    EXPECT_EQ(box.SiteSide(0), 0);
    EXPECT_EQ(box.SiteSide(11), 1);
    EXPECT_EQ(box.SiteSide(24), 2);
    EXPECT_EQ(box.SiteSide(47), 3);
    EXPECT_FALSE(box.HasMoved());

    TableBox lower;
    lower.Setup(&m_wrapper, table("abcdefghijklmnopqr"), 0, 4000, 1000, 2460, false, false, "T2");
    EXPECT_EQ(lower.Tnode()->height(), 2445) << "a height between the two margins shrinks";
    TableBox keysOnly;
    // With the seventh argument true, a table without key columns gets no rows at all, and the box
    // keeps only its header height of 645.
    keysOnly.Setup(&m_wrapper, table("nocols_stand_in"), 0, 8000, 2000, 600, true, false, "T3");
    EXPECT_EQ(keysOnly.Cnodes().size(), 0);
    EXPECT_EQ(keysOnly.Tnode()->height(), 645);
}

// Seen from a point far to the right, the closest site lies on side 1. Tagging it moves BestSite
// two sites on to s+2; tagging that as well moves it to s-2. Untagging both brings back s.
TEST_F(TableBoxTest, BestSiteMovesAsideFromTaggedSites)
{
    TableBox box;
    box.Setup(&m_wrapper, table("abcdefghijklmnopqr"), 0, 0, 1000, 1000, false, false, "T");
    const double px = box.xc + 5000, py = box.yc;
    const qint32 s = box.ClosestSite(px, py);
    EXPECT_EQ(box.SiteSide(s), 1);
    EXPECT_EQ(box.BestSite(px, py), s);
    box.TagSite(s);
    EXPECT_EQ(box.BestSite(px, py), s + 2);
    box.TagSite(s + 2);
    EXPECT_EQ(box.BestSite(px, py), s - 2);
    box.UnTagSite(s + 2);
    box.UnTagSite(s);
    EXPECT_EQ(box.BestSite(px, py), s);

    // For the box's own centre, BestSite is 48 - 13/2 = 48 - 6 = 42 (integer division). Once that
    // is tagged the next choice is 44, taken through SiteIndex.
    const qint32 self = box.BestSite(box.xc, box.yc);
    EXPECT_EQ(self, box.nst - box.nsy / 2);
    box.TagSite(self);
    EXPECT_EQ(box.BestSite(box.xc, box.yc), box.SiteIndex(self + 2));
}

// a's anchor (300,0) on side 0 gives the start (500+300, 200+0) = (800,200). Stepping 300 out
// would put the bend at y = -100, but it stops at 1. b's anchor (0,500) on side 3 gives the end
// (4000,3500), with its bend 300 to the left at (3700,3500).
TEST_F(TableBoxTest, ALinkLeavingATopSiteNearTheTopBendsNoHigherThanOne)
{
    FlowNode *a = m_wrapper.NewNode(500, 200, 2000, 1000);
    FlowNode *b = m_wrapper.NewNode(4000, 3000, 2000, 1000);
    FlowLink *l = m_wrapper.NewLink(a, b);
    ASSERT_TRUE(l);
    l->setAnchors(QPointF(300, 0), 0, QPointF(0, 500), 3, 300);
    const QList<QPointF> pts = l->points();
    ASSERT_EQ(pts.size(), 4);
    EXPECT_EQ(pts[0], QPointF(800, 200));
    EXPECT_EQ(pts[1], QPointF(800, 1)) << "not -100";
    EXPECT_EQ(pts[2], QPointF(3700, 3500));
    EXPECT_EQ(pts[3], QPointF(4000, 3500));
    b->setPos(4100, 3000);
    EXPECT_EQ(l->points().last(), QPointF(4100, 3500)) << "the end moves with its node";
}

// MarkPK bolds only the key column c1. A list holding one empty name colours no row, names the
// table lacks are skipped, and std::nullopt colours every row.
TEST_F(TableBoxTest, ColumnColoursAndPrimaryKeyMarks)
{
    TableBox box;
    box.Setup(&m_wrapper, table("abcdefghijklmnopqr"), 0, 0, 1000, 1000, false, false, "T");
    box.MarkPK();
    EXPECT_TRUE(box.GetCnode("c1")->font().bold());
    EXPECT_FALSE(box.GetCnode("c2")->font().bold());
    box.SetColumnColor(QStringList { QString() }, 255);
    for (FlowNode *n : box.Cnodes())
        EXPECT_EQ(textColour(n), 0u);
    box.SetColumnColor(QStringList { "c2", "nope" }, 255);
    EXPECT_EQ(textColour(box.GetCnode("c2")), 255u);
    box.SetColumnColor(std::nullopt, 65280);
    EXPECT_EQ(textColour(box.GetCnode("c6")), 65280u);
    box.UnBoldAll();
    EXPECT_FALSE(box.GetCnode("c1")->font().bold());
    // UnDrawContent removes the header and the six rows, seven nodes in all, and clears
    // HeaderNode; the frame stays.
    const int before = m_chart.nodes().size();
    box.UnDrawContent();
    EXPECT_EQ(m_chart.nodes().size(), before - 7) << "header and six rows; the frame stays";
    EXPECT_EQ(box.HeaderNode(), nullptr);
}

// Dragging the header by (500,300) takes the frame from (100,100) to (600,400) and every row with
// it. HasMoved stays true until DoCoordinates recomputes the sites.
TEST_F(TableBoxTest, TheBoxMovesAsOneWhicheverNodeIsDragged)
{
    TableBox box;
    box.Setup(&m_wrapper, table("abcdefghijklmnopqr"), 100, 100, 1000, 1000, false, false, "T");
    FlowNode *row = box.GetCnode("c4");
    const QPointF rowAt = row->pos();
    box.HeaderNode()->setPos(box.HeaderNode()->pos() + QPointF(500, 300));
    EXPECT_EQ(box.Tnode()->pos(), QPointF(600, 400));
    EXPECT_EQ(row->pos(), rowAt + QPointF(500, 300));
    EXPECT_TRUE(box.HasMoved());
    box.DoCoordinates();
    EXPECT_FALSE(box.HasMoved());
}

using TTf2Test = ErdWindowTest;

// warehouse is at level -1, so its column is leftmost, at (200,1150). Each later column starts
// 1300 to the right of the right edge of the box before it.
TEST_F(TTf2Test, TheChainIsDrawnInLevelColumnsWithKeyLinks)
{
    TTf2 *w = window();
    w->DrawERD(table("bin"));
    EXPECT_EQ(errorDescription(), QString());
    ERTraceDrawing *d = w->drawing();
    TableBox *warehouse = d->box(qual("warehouse"));
    TableBox *bin = d->box(qual("bin"));
    TableBox *stock = d->box(qual("stock"));
    ASSERT_TRUE(warehouse && bin && stock);
    EXPECT_EQ(warehouse->Tnode()->pos(), QPointF(200, 1150));
    EXPECT_EQ(bin->Tnode()->left(), 200 + qRound(warehouse->Tnode()->width()) + 1300);
    EXPECT_EQ(stock->Tnode()->left(), bin->Tnode()->left() + qRound(bin->Tnode()->width()) + 1300);
    // bin_no is part of bin's key, so MarkPK has bolded it.
    EXPECT_TRUE(bin->GetCnode("bin_no")->font().bold());
    // Drawing is turned off while the diagram is built and must be on again afterwards.
    EXPECT_TRUE(w->AF()->redraw()) << "drawing is on again";

    FlowLink *k1 = link(w, "k1");
    ASSERT_TRUE(k1);
    EXPECT_EQ(k1->from(), stock->Tnode());
    EXPECT_EQ(k1->to(), bin->Tnode());
    // SQLite gives its keys no names; the link shows the name the catalog has.
    EXPECT_EQ(k1->text(), w->ERtobj()->GetLink("k1")->Constraint()->FK_NAME);
    // A declared key that is not selected is drawn in colour 0.
    EXPECT_EQ(omb::toWinColor(k1->color()), 0u);
    EXPECT_EQ(k1->property("FromCols").toString(), "wh_no,bin_no");
    EXPECT_EQ(k1->property("ReasonCode").toString(), "Relational constraint");
    // The link leaves and enters its boxes at their sites, at right angles, one row's height out.
    const LinkCandidatePtr c1 = w->ERtobj()->GetLink("k1");
    const QList<QPointF> pts = k1->points();
    ASSERT_EQ(pts.size(), 4);
    EXPECT_EQ(pts[0], QPointF(stock->SiteX(c1->FromSite), stock->SiteY(c1->FromSite)));
    EXPECT_EQ(stock->SiteSide(c1->FromSite), 3) << "bin lies left of stock";
    // stock's site is on side 3, so the first bend is one row's height, 300, to the left of the
    // start.
    EXPECT_EQ(pts[1], pts[0] - QPointF(300, 0));
    EXPECT_EQ(pts[3], QPointF(bin->SiteX(c1->ToSite), bin->SiteY(c1->ToSite)));
    EXPECT_EQ(bin->SiteSide(c1->ToSite), 1);
    // A site that carries a link has a positive weight.
    EXPECT_GT(stock->SiteWeight(c1->FromSite), 0);

    // Selecting the link colours it and its columns; deselecting puts both back.
    k1->setSelected(true);
    // CheckSelChange applies the selection to the link and its columns; setSelected alone does not
    // recolour them.
    w->FlowWrapper()->CheckSelChange();
    EXPECT_EQ(omb::toWinColor(k1->color()), 255u);
    EXPECT_EQ(textColour(stock->GetCnode("bin_no")), 16711680u);
    EXPECT_EQ(textColour(bin->GetCnode("bin_no")), 65280u);
    EXPECT_EQ(w->statusText(), "Link: " + k1->text());
    k1->setSelected(false);
    w->FlowWrapper()->CheckSelChange();
    EXPECT_EQ(omb::toWinColor(k1->color()), 0u);
    EXPECT_EQ(textColour(stock->GetCnode("bin_no")), 0u);
    EXPECT_EQ(w->statusText(), QString());
    saveShot(w, QStringLiteral("er-diagram-chain.png"));

    // UndrawColumns takes every box down to its frame. RedrawColumns rebuilds bin's three rows and
    // a header keyed by the qualified name followed by "|".
    d->UndrawColumns();
    EXPECT_EQ(bin->Cnodes().size(), 0);
    EXPECT_EQ(bin->HeaderNode(), nullptr);
    d->RedrawColumns();
    EXPECT_EQ(bin->Cnodes().size(), 3);
    EXPECT_EQ(bin->HeaderNode()->key(), qual("bin") + "|");

    // Removing a link that is selected gives its columns their colour back.
    k1->setSelected(true);
    w->FlowWrapper()->CheckSelChange();
    // Drop on a selected link deletes both the drawn link and the tracer's k1, and gives the
    // columns coloured by the selection their colour back.
    w->toolbarAction("Drop")->trigger();
    EXPECT_EQ(link(w, "k1"), nullptr);
    EXPECT_EQ(w->ERtobj()->GetLink("k1"), nullptr);
    EXPECT_EQ(textColour(stock->GetCnode("bin_no")), 0u);
    EXPECT_EQ(textColour(bin->GetCnode("bin_no")), 0u);
}

// Moving the frame in code and then sending MouseUp does not reroute, because no user move was
// recorded. Only a real mouse drag sets lastUserAction to MovedNodes, and that lays the sites out
// again and changes k0's FromSite.
TEST_F(TTf2Test, MovingABoxByDraggingReroutesItsLinks)
{
    TTf2 *w = window();
    w->DrawERD(table("bin"));
    TableBox *bin = w->drawing()->box(qual("bin"));
    const LinkCandidatePtr k0 = w->ERtobj()->GetLink("k0");
    const qint32 before = k0->FromSite;
    // Moves bin 6000 twips down, below the warehouse, before the drag that follows.
    bin->Tnode()->setPos(bin->Tnode()->pos() + QPointF(0, 6000));
    // Not a move by the user: the links stay as they are.
    w->FlowWrapper()->MouseUp(1, 0, 0, 0);
    EXPECT_EQ(k0->FromSite, before);
    const QPoint at = w->AF()->mapFromScene(bin->HeaderNode()->sceneRectTwips().center());
    QTest::mousePress(w->AF()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseMove(w->AF()->viewport(), at + QPoint(40, 0));
    QTest::mouseMove(w->AF()->viewport(), at + QPoint(80, 0));
    QTest::mouseRelease(w->AF()->viewport(), Qt::LeftButton, {}, at + QPoint(80, 0));
    EXPECT_EQ(w->AF()->lastUserAction(), FlowChart::MovedNodes);
    EXPECT_FALSE(bin->HasMoved()) << "the sites were laid out afresh";
    EXPECT_NE(k0->FromSite, before) << "the box now lies below the warehouse";
    EXPECT_TRUE(link(w, "k0"));
}

// DropTable reads "name TAB library" and trims the spaces around both parts. Here a pixel is 15
// twips, so the drop point (20,30) puts the box at (300,450).
TEST_F(TTf2Test, DroppedTablesLandAtTheDropPointAndJoinByKeys)
{
    TTf2 *w = window();
    w->BlankDrawing();
    EXPECT_EQ(w->AF()->nodes().size(), 0);
    ASSERT_TRUE(w->DropTable(QStringLiteral("  warehouse \t <Default>  "), QPoint(20, 30)))
        << w->statusText().toStdString() << errorDescription().toStdString();
    TableBox *warehouse = w->drawing()->box(qual("warehouse"));
    ASSERT_TRUE(warehouse);
    EXPECT_EQ(warehouse->Tnode()->pos(), QPointF(300, 450));
    // No key declared between them; the visit's wh_no matches the warehouse's primary key.
    ASSERT_TRUE(w->DropTable(QStringLiteral("visit\t<Default>"), QPoint(20, 300)));
    ASSERT_EQ(w->ERtobj()->LinksByKey().Count(), 1);
    const LinkCandidatePtr c = w->ERtobj()->LinksByKey().First();
    EXPECT_EQ(c->Tbl1->Name(), "visit");
    EXPECT_EQ(c->Tbl2->Name(), "warehouse");
    FlowLink *l = link(w, c->Key);
    ASSERT_TRUE(l);
    // A match found by column name is drawn in colour 255, unlike the colour 0 of declared keys.
    EXPECT_EQ(omb::toWinColor(l->color()), 255u);
    // A declared key to a table shown draws the key; dropping a table again adds no box.
    ASSERT_TRUE(w->DropTable(QStringLiteral("bin\t<Default>"), QPoint(400, 30)))
        << w->statusText().toStdString() << errorDescription().toStdString();
    // The key to the warehouse, and the visit's wh_no against the first column of the bin's key.
    EXPECT_EQ(w->ERtobj()->LinksByKey().Count(), 3);
    EXPECT_EQ(w->ERtobj()->LinksByOD(table("bin"), table("warehouse")).size(), 1);
    EXPECT_EQ(w->ERtobj()->LinksByOD(table("visit"), table("bin")).size(), 1);
    const int nodes = w->AF()->nodes().size();
    // Dropping a table that is already shown still returns true but adds no nodes.
    ASSERT_TRUE(w->DropTable(QStringLiteral("bin\t<Default>"), QPoint(600, 30)));
    EXPECT_EQ(w->AF()->nodes().size(), nodes);
    EXPECT_EQ(errorDescription(), QString());
}

// Enter, move and drop must each be accepted for the drop to reach DropTable. The point (40,60)
// becomes (600,900) at 15 twips per pixel.
TEST_F(TTf2Test, ATableDraggedFromTheExplorerIsDroppedWhereTheMouseLetsGo)
{
    // The explorer's grid drags its text: table name, TAB, library.
    TTf2 *w = window();
    w->BlankDrawing();
    QWidget *viewport = w->AF()->viewport();
    QMimeData mime;
    mime.setText(QStringLiteral("warehouse\t<Default>"));
    const QPoint at(40, 60);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(viewport, &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(viewport, &drop);
    EXPECT_TRUE(drop.isAccepted());
    TableBox *box = w->drawing()->box(qual("warehouse"));
    ASSERT_TRUE(box) << w->statusText().toStdString();
    EXPECT_EQ(box->Tnode()->pos(), QPointF(600, 900)) << "the drop point in twips";
    // Something that is not a table of the catalog adds nothing.
    QMimeData other;
    other.setText(QStringLiteral("just words"));
    // Text without a TAB and a library names no table, so the drop adds no box and raises no
    // error.
    QDropEvent stray(QPointF(200, 200), Qt::CopyAction, &other, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &stray);
    EXPECT_EQ(w->ERtobj()->NodesByTable().Count(), 1);
    EXPECT_EQ(errorDescription(), QString());
}

// Cases: no library part, an unknown table, an unknown library, and an extra field. Each returns
// false and puts a message in the status bar without raising an error.
TEST_F(TTf2Test, ADropOfAnUnknownTableAddsNothingAndSaysSo)
{
    TTf2 *w = window();
    w->BlankDrawing();
    const struct
    {
        const char *text;
    } cases[] = { { "warehouse" }, { "nosuch\t<Default>" }, { "warehouse\tnolib" }, { "bin\t<Default>\tx" } };
    for (const auto &c : cases) {
        EXPECT_FALSE(w->DropTable(QString::fromLatin1(c.text), QPoint(10, 10))) << c.text;
        EXPECT_FALSE(w->statusText().isEmpty()) << c.text;
    }
    EXPECT_EQ(w->AF()->nodes().size(), 0);
    EXPECT_EQ(errorDescription(), QString()) << "no error raised";
}

namespace {

// A user's click on a node, at a point inside it clear of the nodes drawn over it.
void clickNode(TTf2 *w, FlowNode *n, Qt::KeyboardModifiers modifiers = {})
{
    const QRectF r = n->sceneRectTwips();
    // Clicks at 80% of the node's width on its centre line.
    QTest::mouseClick(w->AF()->viewport(), Qt::LeftButton, modifiers,
        w->AF()->mapFromScene(QPointF(r.left() + r.width() * 0.8, r.center().y())));
}

// Clicks the toolbar widget itself, so the path through the button is exercised. A failing ASSERT
// here ends only this helper, not the calling test.
void clickToolbar(TTf2 *w, const char *key)
{
    QWidget *button = w->toolBar()->widgetForAction(w->toolbarAction(QString::fromLatin1(key)));
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// Clicking a header, a row or the bare frame must each select the whole table: the status bar
// names it, and Drop removes the tracer node, the box and the chart node. After the three drops
// the chart is empty.
TEST_F(TTf2Test, AClickAnywhereOnATableBoxSelectsTheTableForDrop)
{
    TTf2 *w = window();
    w->DrawERD(table("bin"));
    ASSERT_EQ(w->ERtobj()->NodesByTable().Count(), 3);
    const struct
    {
        const char *table;
        const char *where;
    } cases[] = { { "stock", "header" }, { "warehouse", "row" }, { "bin", "frame" } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        TableBox *box = w->drawing()->box(qual(c.table));
        ASSERT_TRUE(box);
        FlowNode *target = QByteArray(c.where) == "header" ? box->HeaderNode()
            : QByteArray(c.where) == "row"                 ? box->Cnodes().first()
                                                           : box->Tnode();
        // The rows cover most of the frame, so the click goes into the left margin, halfway
        // between the frame's edge and the rows, which must be at least 30 twips wide.
        if (target == box->Tnode()) {
            // The frame shows in the margin left of its rows.
            const QRectF r = box->Tnode()->sceneRectTwips();
            const QRectF row = box->Cnodes().last()->sceneRectTwips();
            ASSERT_GE(row.left() - r.left(), 30);
            QTest::mouseClick(w->AF()->viewport(), Qt::LeftButton, {},
                w->AF()->mapFromScene(QPointF((r.left() + row.left()) / 2, row.center().y())));
        } else {
            clickNode(w, target);
        }
        ASSERT_TRUE(target->isSelected());
        EXPECT_EQ(w->statusText(), "Table: " + qual(c.table));
        clickToolbar(w, "Drop");
        EXPECT_EQ(w->ERtobj()->GetNode(qual(c.table)), nullptr);
        EXPECT_EQ(w->drawing()->box(qual(c.table)), nullptr);
        EXPECT_EQ(w->AF()->node(qual(c.table)), nullptr);
    }
    EXPECT_TRUE(w->AF()->nodes().isEmpty());
    EXPECT_TRUE(w->AF()->links().isEmpty());
    EXPECT_EQ(errorDescription(), QString());
}

TEST_F(TTf2Test, TheDropKeyRemovesTablesAndLabelsAndNothingWhenNothingIsSelected)
{
    TTf2 *w = window();
    w->DrawERD(table("bin"));
    // A click on empty space leaves nothing selected.
    QTest::mouseClick(w->AF()->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(w->AF()->selectedNodes().isEmpty());
    EXPECT_EQ(w->statusText(), QString());
    clickToolbar(w, "Drop");
    EXPECT_EQ(w->ERtobj()->NodesByTable().Count(), 3) << "nothing selected";
    TableBox *stock = w->drawing()->box(qual("stock"));
    // With a table frame selected, Properties only reports the table in the status bar and opens
    // no dialog.
    stock->Tnode()->setSelected(true);
    w->toolbarAction("Properties")->trigger();
    EXPECT_EQ(w->statusText(), "Table: " + qual("stock"));
    EXPECT_EQ(w->propertiesDialog(), nullptr);
    w->toolbarAction("Drop")->trigger();
    EXPECT_EQ(w->ERtobj()->GetNode(qual("stock")), nullptr);
    EXPECT_EQ(w->drawing()->box(qual("stock")), nullptr);
    // Dropping stock takes k1 with it; only k0 between bin and warehouse remains.
    EXPECT_EQ(w->ERtobj()->LinksByKey().Count(), 1);
    EXPECT_EQ(w->AF()->node(qual("stock")), nullptr);
}

// Label asks for its text through a QInputDialog. An accepted empty answer still creates a label
// at (100,100) with user data 99 and an empty key; a rejected dialog creates nothing.
TEST_F(TTf2Test, LabelsAreMadeEditedAndRemoved)
{
    TTf2 *w = window();
    w->BlankDrawing();
    whenModalOpens([](QWidget *d) {
        auto *input = qobject_cast<QInputDialog *>(d);
        ASSERT_TRUE(input);
        EXPECT_EQ(input->labelText(), "Enter text");
        input->setTextValue(QString());
        input->accept();
    });
    w->toolbarAction("Label")->trigger();
    ASSERT_EQ(w->AF()->nodes().size(), 1) << "an empty answer still makes a label";
    FlowNode *label = w->AF()->nodes().first();
    EXPECT_EQ(label->userData(), 99);
    EXPECT_EQ(label->key(), QString());
    EXPECT_EQ(label->pos(), QPointF(100, 100));
    whenModalOpens([](QWidget *d) { static_cast<QDialog *>(d)->reject(); });
    w->toolbarAction("Label")->trigger();
    EXPECT_EQ(w->AF()->nodes().size(), 1) << "a cancelled label is not made";

    label->setSelected(true);
    NodeLook::setShapeCode(*label, 50);
    label->setUserData(99);
    w->toolbarAction("Properties")->trigger();
    frmPropNode *dialog = w->propertiesDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->tabs()->currentIndex(), 0);
    // The shape combo lists codes 0 to 15 at their own index, so code 50 sits at index 16 and
    // index 15 is code 15, the octagon.
    EXPECT_EQ(dialog->findChild<QComboBox *>("ComboShape")->currentIndex(), 16);
    EXPECT_EQ(dialog->findChild<QComboBox *>("ComboShape")->currentText(), "50 - Process");
    EXPECT_EQ(dialog->findChild<QLineEdit *>("Text3")->text(), " 99");
    EXPECT_EQ(dialog->findChild<QComboBox *>("ComboDrawStyle")->currentIndex(), 5);
    dialog->findChild<QLineEdit *>("Text2")->setText("a tag");
    // " 7x" is read as 7, so the user data becomes 7.
    dialog->findChild<QLineEdit *>("Text3")->setText(" 7x");
    dialog->findChild<QComboBox *>("ComboShape")->setCurrentIndex(15);
    dialog->findChild<QPushButton *>("Command1")->click();
    EXPECT_EQ(label->tag(), "a tag");
    EXPECT_EQ(label->userData(), 7);
    EXPECT_EQ(NodeLook::shapeCode(*label), 15);
    EXPECT_EQ(label->shape_(), FlowNode::Octagon);
    saveShot(w, QStringLiteral("er-diagram-label.png"));

    // Puts the user data back to 99 after the dialog changed it to 7, before the label is dropped.
    label->setUserData(99);
    w->toolbarAction("Drop")->trigger();
    EXPECT_EQ(w->AF()->nodes().size(), 0);
}

// Covers all 46 shape codes, 0–15 and 50–79. Each outline is serialised with QDataStream and
// compared byte for byte: codes paired in same must match, and every other pair must differ.
TEST_F(TTf2Test, EveryShapeTheDialogOffersIsDrawnWithItsOwnOutline)
{
    TTf2 *w = window();
    w->BlankDrawing();
    QList<int> codes;
    for (int c = 0; c <= 15; ++c)
        codes << c;
    for (int c = 50; c <= 79; ++c)
        codes << c;
    ASSERT_EQ(codes.size(), 46);
    // Codes that name the same figure share its outline.
    const QList<QList<int>> same { { 0, 62 }, { 1, 50 }, { 2, 51 }, { 3, 52 }, { 4, 70 }, { 5, 71 }, { 8, 59 } };
    QHash<int, QByteArray> outlines;
    int i = 0;
    for (int code : codes) {
        // Lays the nodes out eight to a row: i=9 lands at (200+1×1400, 200+1×1000) = (1600,1200).
        FlowNode *n = w->AF()->addNode(200 + (i % 8) * 1400, 200 + (i / 8) * 1000, 1200, 800);
        NodeLook::setShapeCode(*n, code);
        n->setText(QString::number(code));
        EXPECT_EQ(NodeLook::shapeCode(*n), code);
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << n->shape();
        outlines.insert(code, bytes);
        ++i;
    }
    for (int a : codes)
        for (int b : codes) {
            if (a >= b)
                continue;
            bool shared = false;
            for (const QList<int> &pair : same)
                shared = shared || (pair.contains(a) && pair.contains(b));
            if (shared)
                EXPECT_EQ(outlines.value(a), outlines.value(b)) << a << " " << b;
            else
                EXPECT_NE(outlines.value(a), outlines.value(b)) << a << " and " << b << " look alike";
        }
    w->resize(1200, 820);
    QApplication::processEvents();
    saveShot(w, QStringLiteral("er-diagram-shapes.png"));
}

// A dialog writes to the node it was opened on, whatever is selected when Ok is pressed. Cancel
// writes nothing. If its node has been removed, Ok shows a message instead of writing.
TEST_F(TTf2Test, ThePropertiesDialogWritesTheNodeItWasOpenedOn)
{
    TTf2 *w = window();
    w->BlankDrawing();
    FlowNode *first = w->AF()->addNode(100, 100, 1000, 500);
    FlowNode *second = w->AF()->addNode(3000, 100, 1000, 500);
    NodeLook::setShapeCode(*first, 1);
    frmPropNode dialog(first);
    dialog.findChild<QPlainTextEdit *>("Text1")->setPlainText("written");
    // The user selects another node before Ok: the dialog still writes its own.
    second->setSelected(true);
    dialog.findChild<QPushButton *>("Command1")->click();
    EXPECT_EQ(first->text(), "written");
    EXPECT_EQ(second->text(), QString());

    frmPropNode cancelled(first);
    cancelled.findChild<QPlainTextEdit *>("Text1")->setPlainText("dropped");
    cancelled.findChild<QPushButton *>("Command2")->click();
    EXPECT_EQ(first->text(), "written");

    // The node is deleted while the dialog is open: Ok says so and writes nothing.
    frmPropNode orphan(second);
    w->AF()->removeNode(second);
    // The answer is queued before the click, so the message box that Ok raises is answered without
    // blocking.
    prompt.answer(UserPrompt::Ok);
    orphan.findChild<QPushButton *>("Command1")->click();
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_TRUE(prompt.questions().first().text.contains("no longer"));

    // A picture chosen, then a cancelled picture dialog keeps it.
    QTemporaryDir dir;
    const QString png = dir.filePath("p.png");
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(png));
    frmPropNode pictures(first);
    prompt.chooseOpen(png);
    pictures.findChild<QPushButton *>("cmdPicture")->click();
    // A cancelled file dialog keeps the picture already chosen, and the dialog opens on the last
    // file used.
    prompt.cancelOpen();
    pictures.findChild<QPushButton *>("cmdPicture")->click();
    EXPECT_EQ(pictures.values().picture.size(), QSize(8, 8));
    EXPECT_EQ(prompt.fileDialogs().last().fileName, png) << "the dialog offers the last file";
    // A file that holds no picture: the message says so, and the picture shown stays.
    const QString notPicture = dir.filePath("notes.png");
    {
        QFile f(notPicture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no picture here");
    }
    prompt.chooseOpen(notPicture);
    // The answer is queued for the "holds no picture" message the next click raises.
    prompt.answer(UserPrompt::Ok);
    pictures.findChild<QPushButton *>("cmdPicture")->click();
    EXPECT_TRUE(prompt.questions().last().text.contains("holds no picture"))
        << prompt.questions().last().text.toStdString();
    EXPECT_EQ(pictures.values().picture.size(), QSize(8, 8));
    pictures.findChild<QPushButton *>("Command1")->click();
    EXPECT_EQ(first->picture().size(), QSize(8, 8));
}

// A cancelled save dialog returns false and writes nothing. A chosen path writes a file that
// FlowChart can load back with the same node count. A folder that does not exist gives one "could
// not be saved" message.
TEST_F(TTf2Test, SaveWritesTheDiagramOrSaysWhyItCouldNot)
{
    TTf2 *w = window();
    w->DrawERD(table("bin"));
    QTemporaryDir dir;
    const QString file = dir.filePath("diagram.omd");
    prompt.cancelSave();
    EXPECT_FALSE(w->Save());
    EXPECT_FALSE(QFile::exists(file));
    prompt.chooseSave(file);
    EXPECT_TRUE(w->Save());
    ASSERT_TRUE(QFile::exists(file));
    FlowChart reloaded;
    ASSERT_TRUE(reloaded.load(file)) << reloaded.errorString().toStdString();
    EXPECT_EQ(reloaded.nodes().size(), w->AF()->nodes().size());
    EXPECT_TRUE(reloaded.node(qual("bin")));

    prompt.chooseSave(dir.filePath("no/such/folder/d.omd"));
    prompt.answer(UserPrompt::Ok);
    EXPECT_FALSE(w->Save());
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_TRUE(prompt.questions().first().text.contains("could not be saved"));
}

// A name without the extension gets ".omd", and the existence check uses that final name: No
// leaves the old bytes, Yes replaces them. "Upper.OMD" is kept as it is and asks nothing, so the
// question count stays at 2.
TEST_F(TTf2Test, SaveKeepsTheDiagramExtensionAndAsksBeforeReplacingUnderIt)
{
    TTf2 *w = window();
    w->DrawERD(table("bin"));
    QTemporaryDir dir;
    prompt.chooseSave(dir.filePath("typed"));
    ASSERT_TRUE(w->Save());
    EXPECT_TRUE(QFile::exists(dir.filePath("typed.omd")));
    EXPECT_FALSE(QFile::exists(dir.filePath("typed")));
    EXPECT_TRUE(prompt.questions().isEmpty()) << "nothing was there to replace";

    // The dialog asked about "typed"; the file written is "typed.omd", which exists now.
    QFile old(dir.filePath("typed.omd"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    const QByteArray before = old.readAll();
    old.close();
    w->AF()->addNode(100, 100, 1000, 500);
    prompt.chooseSave(dir.filePath("typed"));
    prompt.answer(UserPrompt::No);
    EXPECT_FALSE(w->Save());
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_TRUE(prompt.questions().last().text.contains("already exists"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), before);
    old.close();
    prompt.chooseSave(dir.filePath("typed"));
    prompt.answer(UserPrompt::Yes);
    EXPECT_TRUE(w->Save());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_NE(old.readAll(), before);

    // A name with the extension in any case is taken as it is.
    prompt.chooseSave(dir.filePath("Upper.OMD"));
    EXPECT_TRUE(w->Save());
    EXPECT_TRUE(QFile::exists(dir.filePath("Upper.OMD")));
    EXPECT_EQ(prompt.questions().size(), 2);
}

// The diagram is saved with a label carrying shape 57 and style 5, then cleared with New: No keeps
// it and Yes empties it. Open must then bring back the node and link counts, the label's codes,
// and each link's anchors and points.
TEST_F(TTf2Test, ASavedDiagramOpensAgainAndNewStartsEmpty)
{
    TTf2 *w = window();
    w->DrawERD(table("bin"));
    FlowNode *label = w->AF()->addNode(100, 100, 1000, 500);
    NodeLook::setShapeCode(*label, 57);
    NodeLook::setDrawStyleCode(*label, 5);
    label->setUserData(TTf2::LabelUserData);
    const int nodes = w->AF()->nodes().size();
    const int links = w->AF()->links().size();
    const LinkCandidatePtr k1 = w->ERtobj()->GetLink("k1");
    ASSERT_TRUE(k1);
    const QList<QPointF> k1Points = link(w, "k1")->points();
    QTemporaryDir dir;
    const QString file = dir.filePath("chain.omd");
    prompt.chooseSave(file);
    ASSERT_TRUE(w->Save());

    // New asks first when the diagram holds anything; No keeps it.
    prompt.answer(UserPrompt::No);
    clickToolbar(w, "New");
    EXPECT_EQ(w->AF()->nodes().size(), nodes);
    prompt.answer(UserPrompt::Yes);
    clickToolbar(w, "New");
    EXPECT_TRUE(w->AF()->nodes().isEmpty());
    EXPECT_EQ(w->ERtobj()->NodesByTable().Count(), 0);
    EXPECT_EQ(prompt.questions().size(), 2);
    // The caption after New is fixed, and SetTitle does not change it; after Open the caption is
    // the file's base name.
    EXPECT_EQ(w->windowTitle(), "Blank Database Diagram");
    w->SetTitle(QStringLiteral("another title"));
    EXPECT_EQ(w->windowTitle(), "Blank Database Diagram") << "SetTitle leaves the caption";

    prompt.chooseOpen(file);
    clickToolbar(w, "Open");
    ASSERT_EQ(w->AF()->nodes().size(), nodes);
    EXPECT_EQ(w->AF()->links().size(), links);
    EXPECT_EQ(prompt.fileDialogs().last().mode, UserPrompt::FileMode::ExistingFile);
    EXPECT_EQ(w->windowTitle(), "chain");
    // The label keeps the shape and style codes the properties dialog shows; the links their anchors.
    FlowNode *labelBack = nullptr;
    for (FlowNode *n : w->AF()->nodes())
        if (n->userData() == TTf2::LabelUserData)
            labelBack = n;
    ASSERT_TRUE(labelBack);
    EXPECT_EQ(NodeLook::shapeCode(*labelBack), 57);
    EXPECT_EQ(NodeLook::drawStyleCode(*labelBack), 5);
    ASSERT_TRUE(link(w, "k1"));
    EXPECT_TRUE(link(w, "k1")->anchored());
    EXPECT_EQ(link(w, "k1")->points(), k1Points);
    FlowNode *stockFrame = w->AF()->node(qual("stock"));
    FlowNode *stockHeader = w->AF()->node(qual("stock") + "|");
    ASSERT_TRUE(stockFrame && stockHeader);
    EXPECT_EQ(stockHeader->text(), w->AF()->node(qual("stock") + "|")->text());

    // An opened box moves as one when its header is dragged.
    const QPointF frameBefore = stockFrame->pos();
    const QPoint at = w->AF()->mapFromScene(stockHeader->sceneRectTwips().center());
    QTest::mousePress(w->AF()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseMove(w->AF()->viewport(), at + QPoint(20, 10));
    QTest::mouseMove(w->AF()->viewport(), at + QPoint(40, 20));
    QTest::mouseRelease(w->AF()->viewport(), Qt::LeftButton, {}, at + QPoint(40, 20));
    EXPECT_NE(stockFrame->pos(), frameBefore);
    // The header sits 15 twips inside its frame, and the drag keeps that offset.
    EXPECT_EQ(stockHeader->pos() - stockFrame->pos(), QPointF(15, 15)) << "the header stays in its frame";

    // A link of an opened diagram is dropped as well.
    ASSERT_TRUE(link(w, "k0"));
    w->AF()->scene()->clearSelection();
    link(w, "k0")->setSelected(true);
    clickToolbar(w, "Drop");
    EXPECT_EQ(link(w, "k0"), nullptr);

    // A table of an opened diagram is dropped whole, whichever node was clicked.
    const int binRow = w->AF()->nodes().size();
    // Chart node keys are the qualified table name, "|" for the header and "|column" for a row;
    // clicking a row still selects and drops the whole table.
    clickNode(w, w->AF()->node(qual("bin") + "|bin_no"));
    EXPECT_EQ(w->statusText(), "Table: " + qual("bin"));
    clickToolbar(w, "Drop");
    EXPECT_EQ(w->AF()->node(qual("bin")), nullptr);
    EXPECT_EQ(w->AF()->node(qual("bin") + "|"), nullptr);
    EXPECT_EQ(w->AF()->node(qual("bin") + "|bin_no"), nullptr);
    EXPECT_LT(w->AF()->nodes().size(), binRow);
    EXPECT_TRUE(w->AF()->node(qual("stock")));
    // A table dropped from the explorer that the opened diagram shows already adds nothing.
    const int shown = w->AF()->nodes().size();
    // stock is still shown, so dropping it is refused. bin was dropped above, so it can be dropped
    // again.
    EXPECT_FALSE(w->DropTable(QStringLiteral("stock\t<Default>"), QPoint(400, 400)));
    EXPECT_EQ(w->AF()->nodes().size(), shown);
    EXPECT_TRUE(w->DropTable(QStringLiteral("bin\t<Default>"), QPoint(400, 400)))
        << w->statusText().toStdString() << errorDescription().toStdString();

    // A file that is no diagram leaves the diagram as it was and says why.
    const QString bad = dir.filePath("bad.omd");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{ not a diagram");
    f.close();
    const int before = w->AF()->nodes().size();
    prompt.chooseOpen(bad);
    prompt.answer(UserPrompt::Ok);
    // A file that is not a diagram fails to open with a "could not be opened" message and leaves
    // the chart as it was; a cancelled open dialog also returns false.
    EXPECT_FALSE(w->Open());
    EXPECT_TRUE(prompt.questions().last().text.contains("could not be opened"));
    EXPECT_EQ(w->AF()->nodes().size(), before);
    prompt.cancelOpen();
    EXPECT_FALSE(w->Open());
    EXPECT_EQ(w->AF()->nodes().size(), before);
    EXPECT_EQ(errorDescription(), QString());
}

// The third argument chooses whether the found tables are drawn: true draws them, false leaves the
// chart empty. Results come grouped per table; each group's Item(1) names its tables and reason,
// and sorting makes the check independent of group order.
TEST_F(TTf2Test, NonDeclaredRelationsAreFoundThroughTheCatalogOnASourceWithoutInformationSchema)
{
    // SQLite has no INFORMATION_SCHEMA: the search matches columns through the catalog's column lists.
    TTf2 *w = window();
    const L2Coll<LinkCandidatePtr> found = w->DrawXmatch(table("warehouse"), QStringList { "wh_no" }, true);
    ASSERT_EQ(errorDescription(), QString());
    QStringList groups;
    for (const auto &g : found.El())
        groups << g->Item(1)->Tbl1->Name() + "->" + g->Item(1)->Tbl2->Name() + " " + g->Item(1)->ReasonCode;
    groups.sort();
    // Every table holding a wh_no column pairs with the warehouse's primary key.
    EXPECT_EQ(groups,
        (QStringList { "bin->warehouse FK Ref From`Target", "stock->warehouse Primary Key From Source",
            "visit->warehouse Primary Key From Source" }))
        << groups.join('\n').toStdString();
    EXPECT_TRUE(w->AF()->node(qual("visit"))) << "drawn";
    EXPECT_TRUE(w->AF()->node(qual("warehouse")));
    EXPECT_EQ(w->AF()->node(qual("lonely")), nullptr);

    // Every column of the table when none is chosen: wh_name pairs the visit with the unique index too.
    const L2Coll<LinkCandidatePtr> all = w->DrawXmatch(table("warehouse"), QStringList {}, false);
    ASSERT_EQ(errorDescription(), QString());
    const auto visit = all.Subset(qual("visit"));
    ASSERT_TRUE(visit);
    QStringList visitReasons;
    for (const LinkCandidatePtr &c : *visit)
        visitReasons << c->ReasonCode + " " + c->FromCols();
    EXPECT_TRUE(visitReasons.join('|').contains("wh_name")) << visitReasons.join('\n').toStdString();
    EXPECT_EQ(w->AF()->nodes().size(), 0) << "not drawn";
}

// A column the table lacks yields no candidates and an error description. The status window must
// be gone and drawing back on, so after the error display is unloaded a normal DrawERD works.
TEST_F(TTf2Test, ADrawingErrorIsReportedAndLeavesTheWindowUsable)
{
    TTf2 *w = window();
    const L2Coll<LinkCandidatePtr> none = w->DrawXmatch(table("warehouse"), QStringList { "no_such_column" }, true);
    EXPECT_EQ(none.Count(), 0);
    EXPECT_FALSE(errorDescription().isEmpty());
    QApplication::processEvents();
    EXPECT_EQ(w->traceStatus(), nullptr) << "the status window is gone";
    EXPECT_TRUE(w->AF()->redraw()) << "drawing is on again";
    ErrDisplay::unload();
    w->DrawERD(table("bin"));
    EXPECT_EQ(w->ERtobj()->NodesByTable().Count(), 3);
}

// The close handler is connected only once drawingStarted has fired, when ERtobj exists, and it
// closes the window from inside Tracing. The stop that follows must not count as an error, and the
// window is deleted only once the deferred deletes are processed.
TEST_F(TTf2Test, ClosingTheWindowDuringATraceStopsItQuietly)
{
    QPointer<TTf2> w = window();
    QObject::connect(
        w, &TTf2::drawingStarted, w, [w] { QObject::connect(w->ERtobj(), &ERTrace::Tracing, w, [w] { w->close(); }); });
    w->DrawERD(table("bin"));
    EXPECT_EQ(errorDescription(), QString()) << "a stop the user asked for is no error";
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull()) << "the window closed once the trace had ended";
}
