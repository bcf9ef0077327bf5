// The flowchart control and its wrapper on the offscreen platform.
#include "EventWait.h"
#include "FCClass1.h"
#include "FlowChart.h"
#include "FlowLink.h"
#include "FlowNode.h"
#include "PostedEvents.h"
#include "SmallDisk.h"

#include <PrintDoc.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

// Fixture that pairs one chart control with one FCClass1 wrapper; every TEST_F starts from an
// empty chart of 600 by 400 pixels, hidden until a test shows it.
class FlowChartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_chart.resize(600, 400);
        // Setup binds the wrapper to this control; the wrapper calls below (NewNode, NewLink,
        // CheckSelChange) act on m_chart only after this.
        m_wrapper.Setup(&m_chart);
    }
    // The viewport pixel at which a diagram point (twips) is shown.
    QPoint pixelOf(const QPointF &twips) const { return m_chart.mapFromScene(twips); }

    FlowChart m_chart;
    // Declared after m_chart, so C++ destroys the wrapper before the control it was set up on.
    FCClass1 m_wrapper;
};

// Generated keys are "k" plus the wrapper's counter, and every NewNode or NewLink call that makes
// an item advances it, even when a key is given: a is k1, b takes "mine" but uses count 2, c is k3
// and the link k4.
TEST_F(FlowChartTest, GeneratedKeysCountEveryCallAndStayUniqueAcrossWrappers)
{
    FlowNode *a = m_wrapper.NewNode(0, 0, 1000, 500);
    FlowNode *b = m_wrapper.NewNode(2000, 0, 1000, 500, QStringLiteral("mine"));
    FlowNode *c = m_wrapper.NewNode(4000, 0, 1000, 500);
    EXPECT_EQ(a->key(), QStringLiteral("k1"));
    EXPECT_EQ(b->key(), QStringLiteral("mine"));
    EXPECT_EQ(c->key(), QStringLiteral("k3"));
    FlowLink *l = m_wrapper.NewLink(a, c);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->key(), QStringLiteral("k4"));
    EXPECT_EQ(l->lineStyle(), FlowLink::Straight);
    // The fourth argument true asks for a right-angle link instead of the default straight one.
    EXPECT_EQ(m_wrapper.NewLink(a, b, QStringLiteral("ab"), true)->lineStyle(), FlowLink::RightAngle);

    // A second wrapper over the same control never hands out a key the control holds.
    FCClass1 second;
    second.Setup(&m_chart);
    FlowNode *d = second.NewNode(0, 2000, 1000, 500);
    // The second wrapper counts from its own start and skips keys the control holds: k1 is taken,
    // so d gets k2, which "mine" left free; then k3 and k4 are taken, so e gets k5.
    EXPECT_EQ(d->key(), QStringLiteral("k2"));
    FlowNode *e = second.NewNode(0, 4000, 1000, 500);
    EXPECT_EQ(e->key(), QStringLiteral("k5"));
    EXPECT_EQ(m_chart.node(QStringLiteral("k3")), c);

    // A given key the control holds already is refused and leaves nothing behind.
    const int nodes = int(m_chart.nodes().size());
    // The refused call throws std::invalid_argument, and the node count before and after shows no
    // half-made node is left in the chart.
    EXPECT_THROW(m_wrapper.NewNode(0, 0, 10, 10, QStringLiteral("mine")), std::invalid_argument);
    EXPECT_EQ(m_chart.nodes().size(), nodes);
}

TEST_F(FlowChartTest, ALinkTheControlDoesNotMakeLeavesTheCounter)
{
    FlowChart other;
    FlowNode *a = m_wrapper.NewNode(0, 0, 1000, 500);
    FlowNode *foreign = other.addNode(0, 0, 100, 100);
    // Only links the control actually makes may move the counter; a target from another chart or a
    // null target returns nullptr and leaves both the count and a's out-links as they were.
    const int before = m_wrapper.KeyCounter();
    EXPECT_EQ(m_wrapper.NewLink(a, foreign), nullptr);
    EXPECT_EQ(m_wrapper.NewLink(a, nullptr), nullptr);
    EXPECT_EQ(m_wrapper.KeyCounter(), before);
    EXPECT_TRUE(a->outLinks().isEmpty());
}

// GetNodeCenter writes the centre as integers into x and y, rounding exact halves to the even
// neighbour: left 10.5 with width 0 gives 10, top 11.5 gives 12, while 1.25 and 1.75 go to the
// nearest, 1 and 2.
TEST_F(FlowChartTest, NodeCentresRoundHalvesToEven)
{
    struct Case
    {
        double left, top, width, height;
        int x, y;
    };
    const std::vector<Case> cases = { { 0, 0, 1000, 500, 500, 250 }, { 100, 200, 1001, 1003, 600, 701 },
        { 0, 0, 2.5, 3.5, 1, 2 }, { 10.5, 11.5, 0, 0, 10, 12 } };
    for (const Case &c : cases) {
        FlowNode *n = m_chart.addNode(c.left, c.top, c.width, c.height);
        qint32 x = 0, y = 0;
        m_wrapper.GetNodeCenter(n, x, y);
        EXPECT_EQ(x, c.x) << c.left << " " << c.width;
        EXPECT_EQ(y, c.y) << c.top << " " << c.height;
    }
}

// SelChange fires from CheckSelChange only when the control's changed flag is set or the selected
// set differs from the one last recorded; a second check with nothing new stays silent.
TEST_F(FlowChartTest, SelectionChangesAreReportedByMemberWithTheSetsOfChange)
{
    FlowNode *a = m_wrapper.NewNode(0, 0, 1000, 500);
    FlowNode *b = m_wrapper.NewNode(3000, 0, 1000, 500);
    FlowLink *l = m_wrapper.NewLink(a, b);
    QSignalSpy spy(&m_wrapper, &FCClass1::SelChange);
    m_wrapper.CheckSelChange(); // the additions set the changed flag
    EXPECT_EQ(spy.count(), 1);
    m_wrapper.CheckSelChange();
    EXPECT_EQ(spy.count(), 1) << "nothing changed since the last check";
    EXPECT_TRUE(m_wrapper.DeSelectedLinks().isEmpty());

    a->setSelected(true);
    // Clearing the flag leaves the selection difference as the only reason for the next signal.
    m_chart.clearChanged();
    m_wrapper.CheckSelChange();
    EXPECT_EQ(spy.count(), 2);

    // Same count, another member: still a change.
    a->setSelected(false);
    b->setSelected(true);
    l->setSelected(true);
    int seen = -1;
    QObject::connect(&m_wrapper, &FCClass1::SelChange, &m_wrapper, [&] {
        EXPECT_EQ(m_wrapper.NewlySelectedNodes(), QList<FlowNode *>({ b }));
        EXPECT_EQ(m_wrapper.DeSelectedNodes(), QList<FlowNode *>({ a }));
        EXPECT_EQ(m_wrapper.NewlySelectedLinks(), QList<FlowLink *>({ l }));
        EXPECT_TRUE(m_wrapper.DeSelectedLinks().isEmpty());
        seen = spy.count();
    });
    m_wrapper.CheckSelChange();
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(seen, 3);
    EXPECT_TRUE(m_wrapper.NewlySelectedNodes().isEmpty()) << "the selection was recorded";
    EXPECT_EQ(m_chart.selectedNode(), b);
}

// A move with no button down reaches MouseMove without a selection check; a click selects the node
// under the pointer and raises MouseDown, Click and SelChange.
TEST_F(FlowChartTest, MouseEventsPassOnAndOnlyButtonsCheckTheSelection)
{
    m_chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_chart, eventwait::kLimitMs));
    FlowNode *a = m_wrapper.NewNode(300, 300, 1500, 900);
    m_wrapper.CheckSelChange();
    QSignalSpy sel(&m_wrapper, &FCClass1::SelChange);
    QSignalSpy down(&m_wrapper, &FCClass1::MouseDown);
    QSignalSpy click(&m_wrapper, &FCClass1::Click);
    QSignalSpy move(&m_wrapper, &FCClass1::MouseMove);
    // The centre of node a in twips, mapped to the viewport pixel where it is drawn.
    const QPoint p = pixelOf(a->sceneRectTwips().center());
    QMouseEvent hover(QEvent::MouseMove, QPointF(p + QPoint(20, 10)), m_chart.viewport()->mapToGlobal(QPointF(p)),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_chart.viewport(), &hover);
    EXPECT_EQ(move.count(), 1);
    EXPECT_EQ(sel.count(), 0);
    QTest::mouseClick(m_chart.viewport(), Qt::LeftButton, {}, p);
    EXPECT_TRUE(a->isSelected());
    ASSERT_GE(down.count(), 1);
    // MouseDown's first argument is the button as a qint16 (1 for the left button here), and its
    // third argument is x in twips: pixel x times 15, to within half a twip.
    EXPECT_EQ(down.first().at(0).value<qint16>(), 1);
    EXPECT_NEAR(down.first().at(2).toFloat(), p.x() * 15.0, 0.5);
    EXPECT_EQ(click.count(), 1);
    EXPECT_GE(sel.count(), 1);
    EXPECT_EQ(m_chart.lastUserAction(), FlowChart::Selected);
}

// Pressing on a node, moving with the left button held and releasing moves the node, records
// MovedNodes, and the release's selection check reports the change.
TEST_F(FlowChartTest, DraggingANodeIsAMoveAndMarksTheDiagramChanged)
{
    m_chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_chart, eventwait::kLimitMs));
    FlowNode *a = m_wrapper.NewNode(300, 300, 1500, 900);
    FlowNode *b = m_wrapper.NewNode(3000, 300, 1500, 900);
    FlowLink *l = m_wrapper.NewLink(a, b);
    m_wrapper.CheckSelChange();
    QSignalSpy sel(&m_wrapper, &FCClass1::SelChange);
    const QPoint p = pixelOf(a->sceneRectTwips().center());
    QTest::mousePress(m_chart.viewport(), Qt::LeftButton, {}, p);
    // Five moves of 10 by 8 pixels end 50 by 40 pixels from the press; the button state LeftButton
    // makes each one a drag step.
    for (int i = 1; i <= 5; ++i) {
        QMouseEvent ev(QEvent::MouseMove, QPointF(p + QPoint(i * 10, i * 8)),
            m_chart.viewport()->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_chart.viewport(), &ev);
    }
    QTest::mouseRelease(m_chart.viewport(), Qt::LeftButton, {}, p + QPoint(50, 40));
    // 50 pixels at 15 twips each is 750 twips, so the node's left edge goes from 300 to about
    // 1050, past 800.
    EXPECT_GT(a->left(), 300 + 500);
    EXPECT_EQ(m_chart.lastUserAction(), FlowChart::MovedNodes);
    EXPECT_EQ(m_wrapper.LastUserAction(), 3);
    // The move set the changed flag, which the release's check reported and cleared.
    EXPECT_GE(sel.count(), 1);
    EXPECT_FALSE(m_chart.isChanged());
    // The link follows its node.
    EXPECT_TRUE(l->points().first().x() > 300 + 500);
}

// A smaller window makes the far node lie outside the first view, so each zoom level needs
// centerOn and scrolling.
TEST_F(FlowChartTest, ZoomAndScrollMapPointerPositionsToTheDiagram)
{
    m_chart.resize(300, 200);
    m_chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_chart, eventwait::kLimitMs));
    FlowNode *far = m_chart.addNode(20000, 15000, 1500, 1100);
    m_chart.addNode(200, 200, 1500, 1100);
    // Both axes get the same zoom in percent; processEvents lets the scroll bars settle before the
    // pixel is read.
    for (int zoom : { 25, 100, 200 }) {
        m_chart.setXZoom(zoom);
        m_chart.setYZoom(zoom);
        m_chart.centerOn(far);
        QApplication::processEvents();
        const QPoint p = pixelOf(far->sceneRectTwips().center());
        // As the diagram windows do it: scroll position plus pointer times 100 over the zoom.
        const QPointF diagram(
            m_chart.scrollX() + p.x() * 15.0 * 100 / zoom, m_chart.scrollY() + p.y() * 15.0 * 100 / zoom);
        // At zoom 200 a pointer 100 pixels right of the scroll position is 100 × 15 × 100 / 200 =
        // 750 twips into the diagram; the node found there must be the far one.
        EXPECT_EQ(m_chart.nodeAt(diagram), far) << zoom;
    }
    // Point (10000, 10000) lies between the two nodes, so no node is found.
    EXPECT_EQ(m_chart.nodeAt(QPointF(10000, 10000)), nullptr);
}

// A save clears the changed flag; a load brings back every field set here, including the picture
// and the link's style and text.
TEST_F(FlowChartTest, SavedDiagramsLoadBackWholeAndBadFilesChangeNothing)
{
    QTemporaryDir dir;
    FlowNode *a = m_wrapper.NewNode(100, 200, 1500, 1100);
    // The text keeps its CR LF line break, and the loaded text must match it exactly.
    a->setText(QStringLiteral("1\r\nCUSTOMER"));
    a->setTag(QStringLiteral("TABLE"));
    a->setTooltip(QStringLiteral("tip"));
    a->setUserData(7);
    a->setShape(FlowNode::RoundRect);
    a->setFillColor(QColor(0xfd, 0xb8, 0xb9));
    QImage pic(8, 8, QImage::Format_ARGB32);
    pic.fill(Qt::red);
    a->setPicture(pic);
    FlowNode *b = m_wrapper.NewNode(3000, 200, 1500, 1100, QStringLiteral("B"));
    FlowLink *l = m_wrapper.NewLink(a, b, QStringLiteral("L"), true);
    l->setText(QStringLiteral("joins"));
    const QString path = dir.filePath(QStringLiteral("d.ofc"));
    ASSERT_TRUE(m_chart.save(path)) << m_chart.errorString().toStdString();
    EXPECT_FALSE(m_chart.isChanged());

    FlowChart copy;
    ASSERT_TRUE(copy.load(path)) << copy.errorString().toStdString();
    ASSERT_EQ(copy.nodes().size(), 2);
    // The first generated key, k1, is found again after loading, so keys are written to the file
    // and not made anew.
    FlowNode *a2 = copy.node(QStringLiteral("k1"));
    ASSERT_TRUE(a2);
    EXPECT_EQ(a2->text(), a->text());
    EXPECT_EQ(a2->tag(), QStringLiteral("TABLE"));
    EXPECT_EQ(a2->tooltip(), QStringLiteral("tip"));
    EXPECT_EQ(a2->userData(), 7);
    EXPECT_EQ(a2->shape_(), FlowNode::RoundRect);
    EXPECT_EQ(a2->fillColor(), a->fillColor());
    EXPECT_EQ(a2->picture().pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(a2->sceneRectTwips(), a->sceneRectTwips());
    ASSERT_EQ(a2->outLinks().size(), 1);
    EXPECT_EQ(a2->outLinks().first()->key(), QStringLiteral("L"));
    EXPECT_EQ(a2->outLinks().first()->to()->key(), QStringLiteral("B"));
    EXPECT_EQ(a2->outLinks().first()->lineStyle(), FlowLink::RightAngle);
    EXPECT_EQ(a2->outLinks().first()->text(), QStringLiteral("joins"));

    const QString bad = dir.filePath(QStringLiteral("bad.ofc"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The header is valid, but the link names node indexes 0 and 3 in an empty node list, so the
    // load must fail as a whole.
    f.write(R"({"format": "Ombrix Flowchart", "version": 1, "nodes": [], "links": [{"from": 0, "to": 3}]})");
    f.close();
    EXPECT_FALSE(copy.load(bad));
    EXPECT_FALSE(copy.errorString().isEmpty());
    // The refused load leaves the two nodes loaded before; a missing file is refused the same way.
    EXPECT_EQ(copy.nodes().size(), 2);
    EXPECT_FALSE(copy.load(dir.filePath(QStringLiteral("missing.ofc"))));
}

// Removing a node also removes every link that starts or ends at it, so both links go with k2.
TEST_F(FlowChartTest, RemovingANodeTakesItsLinksAndDeleteSelectionRemovesTheSelected)
{
    FlowNode *a = m_wrapper.NewNode(0, 0, 1000, 500);
    FlowNode *b = m_wrapper.NewNode(2000, 0, 1000, 500);
    FlowNode *c = m_wrapper.NewNode(4000, 0, 1000, 500);
    m_wrapper.NewLink(a, b);
    m_wrapper.NewLink(b, c);
    EXPECT_TRUE(m_chart.removeNode(QStringLiteral("k2")));
    // A second removal of the same key returns false, having nothing to remove.
    EXPECT_FALSE(m_chart.removeNode(QStringLiteral("k2")));
    EXPECT_TRUE(m_chart.links().isEmpty());
    c->setSelected(true);
    // deleteSelection removes only the selected node c; a, unselected, stays.
    m_chart.deleteSelection();
    EXPECT_EQ(m_chart.nodes(), QList<FlowNode *>({ a }));
}

// The chart is rendered into a print document after a paragraph; the node texts become searchable
// text there and the selection is untouched.
TEST_F(FlowChartTest, PrintsIntoThePrintDocumentWithSearchableTexts)
{
    FlowNode *a = m_wrapper.NewNode(200, 200, 1500, 1100);
    a->setText(QStringLiteral("SQL Table: 1\r\nCUSTOMER"));
    FlowNode *b = m_wrapper.NewNode(4000, 2000, 1500, 1100);
    b->setText(QStringLiteral("ORDERS"));
    m_wrapper.NewLink(a, b);
    a->setSelected(true);
    PrintDoc doc;
    doc.startDoc();
    doc.paragraph(QStringLiteral("SELECT * FROM CUSTOMER"));
    doc.render(m_chart);
    doc.endDoc();
    // The query paragraph and the whole chart fit on one page.
    EXPECT_EQ(doc.pageCount(), 1);
    EXPECT_TRUE(doc.find(QStringLiteral("CUSTOMER")).found());
    EXPECT_TRUE(doc.find(QStringLiteral("ORDERS")).found());
    EXPECT_TRUE(a->isSelected()) << "printing leaves the selection";
    QTemporaryDir dir;
    EXPECT_TRUE(doc.saveAsPdf(dir.filePath(QStringLiteral("d.pdf"))));
    // A written PDF over 500 bytes is taken as holding the drawn page.
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("d.pdf"))).size(), 500);

    m_chart.resize(500, 300);
    m_chart.show();
    // Posted events are handled before grab so that the shown chart has laid out and painted; the
    // image goes to an artifacts folder under the working directory.
    handlePostedEvents();
    const QString out = QDir::currentPath() + QStringLiteral("/artifacts");
    QDir().mkpath(out);
    EXPECT_TRUE(m_chart.grab().save(out + QStringLiteral("/flowchart.png")));
}

// A text that fits keeps the default size without wrapping; a name wider than its node gets
// wrap-anywhere and a font no smaller than 80, and its bounding box must fit the text rectangle
// within half a unit.
TEST_F(FlowChartTest, LongTextsBreakOrShrinkToStayInsideTheirNode)
{
    FlowNode *shortText = m_chart.addNode(0, 0, 1500, 1100);
    shortText->setText(QStringLiteral("SQL Table: 1\r\nT"));
    FlowNode *longText = m_chart.addNode(0, 2000, 1500, 1100);
    longText->setText(QStringLiteral("SQL Table: 1\r\nCUSTOMER_STATISTICS\r\nAlias: cs"));
    // Font sizes here are in twips: 8 points at 20 twips per point is 160.
    EXPECT_EQ(shortText->textFont().pixelSize(), 160) << "8 points";
    const QFont f = longText->textFont();
    EXPECT_NE(longText->textFlags() & Qt::TextWrapAnywhere, 0) << "a name wider than the node";
    EXPECT_GE(f.pixelSize(), 80);
    const QRectF need = QFontMetricsF(f).boundingRect(longText->textRect(), longText->textFlags(), longText->text());
    EXPECT_LE(need.width(), longText->textRect().width() + 0.5);
    EXPECT_LE(need.height(), longText->textRect().height() + 0.5);
    EXPECT_EQ(shortText->textFlags() & Qt::TextWrapAnywhere, 0);
}

namespace {

// A box as the diagrams draw it: a frame with left-aligned rows of names.
FlowNode *rowBox(FCClass1 &w, double left, double top, const QStringList &rows)
{
    // The frame is 300 high per row plus 600 above, 2100 for five rows; each row is its own node,
    // so every box takes 1 + rows keys from the wrapper.
    FlowNode *frame = w.NewNode(left, top, 2000, 300 * rows.size() + 600);
    for (int i = 0; i < rows.size(); ++i) {
        // Rows are inset 50 and start 600 below the frame's top, each 300 high and 1900 wide,
        // inside the frame.
        FlowNode *row = w.NewNode(left + 50, top + 600 + 300 * i, 1900, 300);
        row->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        row->setText(rows[i]);
    }
    return frame;
}

} // namespace

// Every link text must have a non-empty rectangle at non-negative coordinates, hit no node's inked
// text and no other link text, before and after a box moves.
TEST_F(FlowChartTest, LinkTextsStandClearOfNodeTextsAndOfEachOther)
{
    const QStringList rows { "ORDER_NO", "CUST_NO", "ORDER_DATE", "STATUS", "TOTAL" };
    FlowNode *left = rowBox(m_wrapper, 200, 150, rows);
    FlowNode *right = rowBox(m_wrapper, 3500, 150, rows);
    struct Case
    {
        double fromY, toY;
        QString text;
    };
    // Two links across a gap narrower than their texts, and one leaving near the drawing's top.
    const std::vector<Case> cases { { 900, 1000, "orders_cust_no_fkey" }, { 1000, 900, "DEMOLIB\r\nSTATS_CUST_IX" },
        { 10, 10, "a_name_near_the_top_edge" } };
    QList<FlowLink *> links;
    for (const Case &c : cases) {
        FlowLink *l = m_wrapper.NewLink(right, left);
        // From offsets (0, y) on the right box to (2000, y) on the left box, stub 300; fromY 10
        // puts the third link near the drawing's top edge.
        l->setAnchors(QPointF(0, c.fromY), 3, QPointF(2000, c.toY), 1, 300);
        l->setText(c.text);
        links << l;
    }
    const auto check = [&] {
        for (FlowLink *l : links) {
            const QRectF r = l->labelRect();
            ASSERT_FALSE(r.isEmpty());
            EXPECT_GE(r.left(), 0);
            EXPECT_GE(r.top(), 0);
            for (FlowNode *n : m_chart.nodes())
                EXPECT_FALSE(n->textInkRect().intersects(r))
                    << l->text().toStdString() << " covers " << n->text().toStdString();
            for (FlowLink *o : links)
                EXPECT_TRUE(o == l || !o->labelRect().intersects(r))
                    << l->text().toStdString() << " overlaps " << o->text().toStdString();
        }
    };
    check();
    // Texts follow their links when a box moves.
    right->setPos(right->pos() + QPointF(800, 1200));
    // Moves the right box's rows with it: they sit at x 3550, inside [3500, 4000), while the left
    // box's rows sit at 250.
    for (FlowNode *n : m_chart.nodes())
        if (n != right && n->pos().x() >= 3500 && n->pos().x() < 4000)
            n->setPos(n->pos() + QPointF(800, 1200));
    check();

    // A hidden link shows no text; a removed one leaves none behind.
    links[0]->setHidden(true);
    // A hidden link keeps its item but reports an empty label rectangle.
    EXPECT_TRUE(links[0]->labelRect().isEmpty());
    const qsizetype items = m_chart.scene()->items().size();
    m_chart.removeLink(links[1]);
    // Each link with a text owns two scene items, the line and the label, and removeLink takes
    // both out.
    EXPECT_EQ(m_chart.scene()->items().size(), items - 2) << "the link and its text";
}

// Each file reuses one key and must be refused without an exception, with "twice" in the reason,
// leaving only KEPT in the chart.
TEST_F(FlowChartTest, ADiagramWithAKeyUsedTwiceIsRefusedBeforeTheChartChanges)
{
    // Link keys share the control's key space with node keys: every pair is checked.
    const struct
    {
        const char *what;
        const char *json;
    } cases[] = {
        { "two links with one key",
            R"({"format": "Ombrix Flowchart", "version": 1, "nodes": [{"key": "A"}, {"key": "B"}],
                "links": [{"from": 0, "to": 1, "key": "L"}, {"from": 1, "to": 0, "key": "L"}]})" },
        { "a link with a node's key",
            R"({"format": "Ombrix Flowchart", "version": 1, "nodes": [{"key": "A"}, {"key": "B"}],
                "links": [{"from": 0, "to": 1, "key": "B"}]})" },
        { "two nodes with one key",
            R"({"format": "Ombrix Flowchart", "version": 1, "nodes": [{"key": "A"}, {"key": "A"}], "links": []})" },
    };
    QTemporaryDir dir;
    FlowNode *kept = m_wrapper.NewNode(0, 0, 1000, 500, QStringLiteral("KEPT"));
    for (const auto &c : cases) {
        const QString path = dir.filePath(QStringLiteral("twice.omd"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.json);
        f.close();
        bool loaded = true;
        // The assignment inside EXPECT_NO_THROW stores the result; loaded starts true so a throw
        // also fails the next check.
        EXPECT_NO_THROW(loaded = m_chart.load(path)) << c.what;
        EXPECT_FALSE(loaded) << c.what;
        EXPECT_TRUE(m_chart.errorString().contains(QStringLiteral("twice"))) << c.what;
        EXPECT_EQ(m_chart.nodes(), QList<FlowNode *>({ kept })) << c.what;
    }
    // Empty keys are no keys: any number of them load.
    const QString path = dir.filePath(QStringLiteral("unkeyed.omd"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"format": "Ombrix Flowchart", "version": 1, "nodes": [{"key": ""}, {}],
                "links": [{"from": 0, "to": 1}, {"from": 1, "to": 0, "key": ""}]})");
    f.close();
    // Two empty or missing node keys and two empty or missing link keys raise no duplicate, giving
    // 2 nodes and 2 links.
    ASSERT_TRUE(m_chart.load(path)) << m_chart.errorString().toStdString();
    EXPECT_EQ(m_chart.nodes().size(), 2);
    EXPECT_EQ(m_chart.links().size(), 2);
}

// Nodes form a grid of 200 per row, 1200 twips apart across and 800 down; links chain node i-1 to
// i, so there are n - 1 of them keyed L1 to L19999.
TEST_F(FlowChartTest, ALargeDiagramLoadsWithEveryKey)
{
    // Enough nodes that a key check by list scan would take seconds; the time
    // itself is measured in bench_flowchart_file.
    constexpr int n = 20000;
    QJsonArray nodes, links;
    for (int i = 0; i < n; ++i) {
        nodes.append(QJsonObject { { QStringLiteral("key"), QStringLiteral("N%1").arg(i) },
            { QStringLiteral("left"), (i % 200) * 1200 }, { QStringLiteral("top"), (i / 200) * 800 },
            { QStringLiteral("width"), 1000 }, { QStringLiteral("height"), 600 } });
        if (i > 0)
            links.append(QJsonObject { { QStringLiteral("from"), i - 1 }, { QStringLiteral("to"), i },
                { QStringLiteral("key"), QStringLiteral("L%1").arg(i) } });
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.omd"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(
        QJsonObject { { QStringLiteral("format"), QStringLiteral("Ombrix Flowchart") },
            { QStringLiteral("version"), 1 }, { QStringLiteral("nodes"), nodes }, { QStringLiteral("links"), links } })
                .toJson());
    f.close();
    ASSERT_TRUE(m_chart.load(path)) << m_chart.errorString().toStdString();
    EXPECT_EQ(m_chart.nodes().size(), n);
    EXPECT_EQ(m_chart.links().size(), n - 1);
    ASSERT_TRUE(m_chart.node(QStringLiteral("N%1").arg(n - 1)));
    // The last node's only in-link is the last link of the chain, L19999.
    EXPECT_EQ(
        m_chart.node(QStringLiteral("N%1").arg(n - 1))->inLinks().first()->key(), QStringLiteral("L%1").arg(n - 1));
}

// On a 256k disk the first small save succeeds; 400 nodes of 1000 characters each then exceed it,
// and the failing save must keep the old file, leave no other file and keep the changed flag.
TEST_F(FlowChartTest, ASaveOnAFullDiskFailsWithTheReasonAndKeepsTheOldFile)
{
    SmallDisk disk(QStringLiteral("256k"));
    // SmallDisk can fail to mount, and then the test is skipped with its reason.
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason().toStdString();
    const QString path = disk.filePath(QStringLiteral("d.omd"));
    m_wrapper.NewNode(0, 0, 1000, 500, QStringLiteral("A"));
    ASSERT_TRUE(m_chart.save(path)) << m_chart.errorString().toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray old = f.readAll();
    f.close();

    // Far more text than the disk holds.
    for (int i = 0; i < 400; ++i)
        m_wrapper.NewNode(0, i * 700, 1000, 500)->setText(QString(1000, QLatin1Char('x')));
    EXPECT_FALSE(m_chart.save(path));
    // The failed save leaves the chart marked changed, since its state is not on disk.
    EXPECT_TRUE(m_chart.isChanged());
    EXPECT_TRUE(m_chart.errorString().contains(QStringLiteral("No space left on device")))
        << m_chart.errorString().toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    f.close();
    // Only d.omd remains in the folder, so no partial or side file is left by the failed save.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files), QStringList { QStringLiteral("d.omd") });
    FlowChart copy;
    // The kept old file still loads, with its single node A.
    EXPECT_TRUE(copy.load(path)) << copy.errorString().toStdString();
    EXPECT_EQ(copy.nodes().size(), 1);
}

// Dynamic properties, item flags, visibility and anchored link geometry are written and read back
// unchanged.
TEST_F(FlowChartTest, TheFileKeepsItemSettingsFlagsAndLinkAnchors)
{
    FlowNode *a = m_wrapper.NewNode(100, 200, 1500, 1100, QStringLiteral("A"));
    FlowNode *b = m_wrapper.NewNode(4000, 200, 1500, 1100, QStringLiteral("B"));
    a->setProperty("ombShape", 57);
    a->setProperty("ombDrawStyle", 5);
    a->setProperty("ombLogical", true);
    a->setProperty("ombDrawWidth", 2.5);
    b->setFlag(QGraphicsItem::ItemIsMovable, false);
    b->setVisible(false);
    FlowLink *l = m_wrapper.NewLink(a, b, QStringLiteral("L"));
    l->setProperty("FromCols", QStringLiteral("wh_no,bin_no"));
    l->setAnchors(QPointF(1500, 300), 1, QPointF(0, 500), 3, 300);
    // The points are taken after setAnchors, so the loaded link must rebuild exactly the same
    // route.
    const QList<QPointF> points = l->points();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.omd"));
    ASSERT_TRUE(m_chart.save(path)) << m_chart.errorString().toStdString();

    FlowChart copy;
    ASSERT_TRUE(copy.load(path)) << copy.errorString().toStdString();
    FlowNode *a2 = copy.node(QStringLiteral("A"));
    FlowNode *b2 = copy.node(QStringLiteral("B"));
    ASSERT_TRUE(a2 && b2);
    EXPECT_EQ(a2->property("ombShape"), QVariant(57));
    EXPECT_EQ(a2->property("ombDrawStyle"), QVariant(5));
    EXPECT_EQ(a2->property("ombLogical"), QVariant(true));
    EXPECT_EQ(a2->property("ombDrawWidth"), QVariant(2.5));
    EXPECT_FALSE(b2->flags() & QGraphicsItem::ItemIsMovable);
    EXPECT_TRUE(b2->flags() & QGraphicsItem::ItemIsSelectable);
    EXPECT_FALSE(b2->isVisible());
    ASSERT_EQ(a2->outLinks().size(), 1);
    FlowLink *l2 = a2->outLinks().first();
    EXPECT_EQ(l2->property("FromCols"), QVariant(QStringLiteral("wh_no,bin_no")));
    ASSERT_TRUE(l2->anchored());
    EXPECT_EQ(l2->fromOffset(), QPointF(1500, 300));
    EXPECT_EQ(l2->toSide(), 3);
    EXPECT_EQ(l2->stub(), 300);
    EXPECT_EQ(l2->points(), points);
}

// Numbers no integer holds, as a damaged file may carry them: read without an
// undefined conversion (the sanitizers' build stops on one), a node's user data
// as 0, a setting as the number it is.
TEST_F(FlowChartTest, NumbersPastEveryIntegersRangeLoadAsNumbers)
{
    // 2.88889e75 and -1e300 are outside every integer type; user data for both nodes reads as 0,
    // while settings keep the double values, 12 staying an integer.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.omd"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"format": "Ombrix Flowchart", "version": 1, "links": [], "nodes": [
        {"key": "A", "left": 0, "top": 0, "width": 100, "height": 100, "userData": 2.88889e75,
         "settings": {"ombShape": 1e300, "ombDrawStyle": -3e19, "ombDrawWidth": 12}},
        {"key": "B", "left": 0, "top": 0, "width": 100, "height": 100, "userData": -1e300}]})");
    f.close();
    FlowChart chart;
    ASSERT_TRUE(chart.load(path)) << chart.errorString().toStdString();
    FlowNode *a = chart.node(QStringLiteral("A"));
    FlowNode *b = chart.node(QStringLiteral("B"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->userData(), 0);
    EXPECT_EQ(b->userData(), 0);
    EXPECT_EQ(a->property("ombShape"), QVariant(1e300));
    EXPECT_EQ(a->property("ombDrawStyle"), QVariant(-3e19));
    EXPECT_EQ(a->property("ombDrawWidth"), QVariant(12));
}

// The control is deleted while nodes and a link are selected and one link is hidden; every node
// and link must be gone with it and selectionChanged never emitted.
TEST(FlowChartEndTest, TheControlEndsWithEveryNodeLinkAndLinkTextAndReportsNothing)
{
    FCClass1 wrapper;
    auto *chart = new FlowChart;
    chart->resize(600, 400);
    wrapper.Setup(chart);
    QList<FlowNode *> nodes;
    QList<FlowLink *> links;
    for (int i = 0; i < 6; ++i) {
        nodes << wrapper.NewNode(i * 2000, (i % 2) * 1500, 1000, 500);
        nodes.last()->setText(QStringLiteral("T%1").arg(i));
        if (i > 0) {
            links << wrapper.NewLink(nodes[i - 1], nodes[i]);
            links.last()->setText(QStringLiteral("link %1").arg(i));
        }
    }
    // Link texts are items of the scene of their own, a hidden link's too.
    links[0]->setHidden(true);
    // The labelled links own label items; this makes sure one exists before the control is
    // deleted.
    ASSERT_FALSE(links[1]->labelRect().isEmpty());
    nodes[2]->setSelected(true);
    links[3]->setSelected(true);
    // QPointer turns null when its QObject is destroyed, so each entry tells whether that node or
    // link went with the chart.
    QList<QPointer<QObject>> items;
    for (FlowNode *n : nodes)
        items << n;
    for (FlowLink *l : links)
        items << l;
    QSignalSpy selection(chart, &FlowChart::selectionChanged);

    // The wrapper outlives the control it was set up on, so ending the control alone must not
    // depend on the wrapper.
    delete chart;
    for (const QPointer<QObject> &item : items)
        EXPECT_TRUE(item.isNull());
    // No selection signal is raised while the selected items are torn down.
    EXPECT_EQ(selection.count(), 0);
}
