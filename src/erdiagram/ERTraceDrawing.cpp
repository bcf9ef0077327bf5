/*
 * Mirrors one ERTrace's graph onto a flowchart control, keeping m_boxes (one TableBox per traced
 * table, keyed by qualified name) in step with the trace through its linkRemoving, nodeRemoving
 * and clearing signals. A drawn link is found again by its candidate's key among the origin
 * frame's out-links, so drawing a candidate twice does nothing and undrawing needs only the
 * candidate. DrawColumnar places the boxes column by column from the trace's lowest level to its
 * highest and then draws every registered candidate. AddTable traces a dropped table in, boxes
 * only the new nodes, and registers and draws inferred key and index matches for pairs with no
 * declared foreign key. Mouse-up after a node move reroutes links, and selection changes recolour
 * them.
 */
#include "ERTraceDrawing.h"

#include "FCClass1.h"
#include "FKdef.h"
#include "FlowChart.h"
#include "FlowLink.h"
#include "FlowNode.h"
#include "KeyDef.h"
#include "PKDef.h"
#include "TableBox.h"
#include "TableDef.h"

#include <ombRuntime/WinColor.h>

#include <cmath>

namespace {

// Rounds to the nearest integer in the current rounding mode; under the default mode ties go to
// even, so 2.5 gives 2 and 3.5 gives 4.
qint32 clng(double v)
{
    return qint32(std::nearbyint(v));
}

} // namespace

ERTraceDrawing::ERTraceDrawing(ERTrace *trace, QObject *parent)
    : QObject(parent)
    , m_trace(trace)
{
    // UndrawLink runs before the trace drops the candidate, while its boxes and key still resolve.
    connect(trace, &ERTrace::linkRemoving, this, &ERTraceDrawing::UndrawLink);
    connect(trace, &ERTrace::nodeRemoving, this, [this](const ERDnodePtr &node) { removeBox(node->QualName(), true); });
    // A cleared graph lets go of its boxes; what they drew stays on the control.
    connect(trace, &ERTrace::clearing, this, [this] {
        // The keys are copied first because removeBox takes entries out of m_boxes during the
        // loop.
        const QStringList keys = m_boxes.keys();
        for (const QString &k : keys)
            removeBox(k, false);
    });
}

ERTraceDrawing::~ERTraceDrawing()
{
    qDeleteAll(m_boxes);
}

void ERTraceDrawing::setFCO(FCClass1 *fc)
{
    // Setting the same control again keeps the existing connections instead of doubling them.
    if (m_fco == fc)
        return;
    // Only the connections to the previous control are dropped; after a null control the drawing
    // has no mouse or selection handling.
    for (const auto &c : std::as_const(m_fcoConnections))
        disconnect(c);
    m_fcoConnections.clear();
    m_fco = fc;
    if (!fc)
        return;
    m_fcoConnections << connect(fc, &FCClass1::MouseUp, this, &ERTraceDrawing::onMouseUp);
    m_fcoConnections << connect(fc, &FCClass1::SelChange, this, &ERTraceDrawing::onSelChange);
}

bool ERTraceDrawing::HasMoved(const ERDnodePtr &node) const
{
    // A node without a box counts as not moved.
    const TableBox *b = box(node->QualName());
    return b && b->HasMoved();
}

QString ERTraceDrawing::tableOf(const FlowNode *node) const
{
    if (!node)
        return {};
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it) {
        const TableBox *b = it.value();
        // The const_cast is only for the lookup in Cnodes, which holds non-const pointers; nothing
        // is changed.
        if (b->Tnode() == node || b->HeaderNode() == node || b->Cnodes().contains(const_cast<FlowNode *>(node)))
            return it.key();
    }
    return {};
}

void ERTraceDrawing::removeBox(const QString &qualName, bool fromControl)
{
    // take() removes the entry before the box is freed, so a second call for the same name does
    // nothing.
    TableBox *b = m_boxes.take(qualName);
    if (!b)
        return;
    if (fromControl && b->Tnode()) {
        b->UnDrawContent();
        if (FlowChart *fc = b->Fc())
            fc->removeNode(b->Tnode());
    }
    delete b;
}

void ERTraceDrawing::DrawColumnar(FCClass1 *fc)
{
    setFCO(fc);
    // Nodes are grouped by level, and levels run from MinLevel up, so after a search with levels
    // -1, 0 and +1 the referenced tables fill the leftmost column and the referring ones the
    // rightmost.
    const QList<ERDnodePtr> nodes = m_trace->NodesByTable().Items();
    QHash<qint32, QList<ERDnodePtr>> byLevel;
    for (const ERDnodePtr &n : nodes)
        byLevel[n->Level] << n;
    double x = FirstColumnLeft;
    // A level with no nodes leaves widest at 0, so the next column moves right by ColumnGap only.
    for (qint32 level = m_trace->MinLevel(); level <= m_trace->MaxLevel(); ++level) {
        // Within a column each box starts ColumnTop below the previous box's bottom: boxes 800 and
        // 600 high get y 1150 and 1150 + 800 + 1150 = 3100.
        double y = ColumnTop;
        qint32 widest = 0;
        for (const ERDnodePtr &n : byLevel.value(level)) {
            // Any old box for the table is taken off the control first, so a redraw never leaves
            // two frames for one table.
            removeBox(n->QualName(), true);
            auto *b = new TableBox;
            m_boxes.insert(n->QualName(), b);
            b->Setup(fc, n->Table, x, y, 1000, 1000, false, true, n->QualName());
            widest = std::max(widest, clng(b->Tnode()->width()));
            y += clng(b->Tnode()->height() + ColumnTop);
        }
        x += widest + ColumnGap;
    }
    for (const ERDnodePtr &n : nodes)
        if (TableBox *b = box(n->QualName()))
            b->MarkPK();
    // DrawAllLinks undraws every candidate before drawing, so the links end at the new box
    // positions.
    DrawAllLinks();
}

ERDnodePtr ERTraceDrawing::AddTable(
    const TableDefPtr &table, qint32 depth, bool &newNode, double x, double y, bool keyOnly)
{
    // The trace is updated even without a control; in that case only the node comes back and
    // nothing is boxed.
    const ERDnodePtr node = m_trace->AddTableNode(table, depth, &newNode);
    if (!m_fco)
        return node;
    // Every node still without a box is boxed, not only the dropped table, because tracing with
    // depth can bring in related tables. They are laid out in a row from the drop point: a first
    // box 2000 wide at x 0 puts the next one at 2300.
    for (const ERDnodePtr &n : m_trace->NodesByTable().Items()) {
        if (m_boxes.contains(n->QualName()))
            continue;
        auto *b = new TableBox;
        m_boxes.insert(n->QualName(), b);
        b->Setup(m_fco, n->Table, x, y, 100, 100, keyOnly, true, n->QualName());
        x += DropGap + clng(b->Tnode()->width());
        b->MarkPK();
    }
    // Inferred matches are drawn first; DrawNewLinks then skips any candidate that is already on
    // the control.
    DrawOtherLinks(table);
    DrawNewLinks(node);
    return node;
}

L2Coll<LinkCandidatePtr> ERTraceDrawing::DrawCrossMatch(
    const TableDefPtr &table, bool uniqueOnly, bool allLibs, const std::optional<QStringList> &cols, bool drawOnScreen)
{
    L2Coll<LinkCandidatePtr> result = m_trace->DrawCrossMatch(table, uniqueOnly, allLibs, cols, drawOnScreen);
    // Without a control the trace's graph is still rebuilt, but only the candidates come back and
    // nothing is drawn.
    if (drawOnScreen && m_fco)
        DrawColumnar(m_fco);
    return result;
}

void ERTraceDrawing::UndrawColumns()
{
    for (TableBox *b : std::as_const(m_boxes))
        b->UnDrawContent();
}

void ERTraceDrawing::RedrawColumns()
{
    for (TableBox *b : std::as_const(m_boxes))
        b->RedrawContent();
}

void ERTraceDrawing::UnDrawAllLinks()
{
    for (const LinkCandidatePtr &c : m_trace->LinksByKey().Items())
        UndrawLink(c);
}

void ERTraceDrawing::DrawAllLinks()
{
    UnDrawAllLinks();
    // Moved boxes refresh their site coordinates before any link is anchored to them.
    for (TableBox *b : std::as_const(m_boxes))
        if (b->HasMoved())
            b->DoCoordinates();
    for (const LinkCandidatePtr &c : m_trace->LinksByKey().Items())
        DrawLink(c);
}

void ERTraceDrawing::DrawNewLinks(const ERDnodePtr &node)
{
    const QString q = node->QualName();
    // A self-referencing candidate appears in both lists, and GetAFLink keeps it from being drawn
    // twice.
    for (const auto &list : { m_trace->LinksByOrg(q), m_trace->LinksByDst(q) })
        for (const LinkCandidatePtr &c : list)
            if (!GetAFLink(c))
                DrawLink(c);
}

FlowLink *ERTraceDrawing::GetAFLink(const LinkCandidatePtr &candidate) const
{
    // Only the origin frame's out-links are searched, by candidate key; a candidate whose origin
    // has no framed box has no link.
    const TableBox *from = candidate->Tbl1 ? box(candidate->Tbl1->QualName()) : nullptr;
    if (!from || !from->Tnode())
        return nullptr;
    for (FlowLink *l : from->Tnode()->outLinks())
        if (l->key() == candidate->Key)
            return l;
    return nullptr;
}

void ERTraceDrawing::DrawLink(const LinkCandidatePtr &c)
{
    // Nothing happens for a candidate that is already drawn or when there is no control; both ends
    // need a framed box.
    if (GetAFLink(c) || !m_fco)
        return;
    TableBox *from = box(c->Tbl1->QualName());
    TableBox *to = box(c->Tbl2->QualName());
    if (!from || !to || !from->Tnode() || !to->Tnode())
        return;
    // When NewLink refuses, no sites are tagged.
    FlowLink *l = m_fco->NewLink(from->Tnode(), to->Tnode(), c->Key, false, QString());
    if (!l)
        return;
    // Each end takes the site its box reports as best toward the other box's centre and tags it;
    // UndrawLink untags the same sites.
    c->FromSite = from->BestSite(to->xc, to->yc);
    from->TagSite(c->FromSite);
    c->ToSite = to->BestSite(from->xc, from->yc);
    to->TagSite(c->ToSite);
    // Each end at its site, leaving the box at a right angle for one row's height.
    l->setAnchors(
        QPointF(from->SiteX(c->FromSite) - from->Tnode()->left(), from->SiteY(c->FromSite) - from->Tnode()->top()),
        from->SiteSide(c->FromSite),
        QPointF(to->SiteX(c->ToSite) - to->Tnode()->left(), to->SiteY(c->ToSite) - to->Tnode()->top()),
        to->SiteSide(c->ToSite), from->FIELD_HEIGHT);
    l->setLineStyle(FlowLink::RightAngle);
    l->setProperty("ReasonCode", c->ReasonCode);
    // The foreign key is tested first. A candidate whose Relation holds none of the three kinds
    // gets a link with no colour, text or FromCols set.
    if (const FKdefPtr fk = c->Constraint()) {
        l->setColor(omb::fromWinColor(0));
        l->setProperty("FromCols", c->FromCols());
        l->setText(fk->FK_NAME);
    } else if (const PKDefPtr pk = c->primaryKey()) {
        l->setColor(omb::fromWinColor(255));
        l->setProperty("FromCols", c->FromCols());
        l->setText(pk->PK_Name);
    } else if (const KeyDefPtr ix = c->index()) {
        l->setColor(omb::fromWinColor(65280));
        l->setProperty("FromCols", c->FromCols());
        // The index label takes two lines, the library and then the index name.
        l->setText(ix->IndexLib + QStringLiteral("\r\n") + ix->IndexName);
    }
}

void ERTraceDrawing::UndrawLink(const LinkCandidatePtr &c)
{
    TableBox *from = c->Tbl1 ? box(c->Tbl1->QualName()) : nullptr;
    TableBox *to = c->Tbl2 ? box(c->Tbl2->QualName()) : nullptr;
    FlowLink *l = GetAFLink(c);
    if (!l)
        return;
    // A link removed while selected would otherwise leave its paired columns coloured.
    if (l->isSelected()) {
        if (from)
            from->SetColumnColor(c->ColList1(), 0);
        if (to)
            to->SetColumnColor(c->ColList2(), 0);
    }
    if (from)
        from->UnTagSite(c->FromSite);
    if (to)
        to->UnTagSite(c->ToSite);
    // Here from is always set, because GetAFLink found the link through that same box.
    if (FlowChart *fc = from ? from->Fc() : nullptr)
        fc->removeLink(l);
}

void ERTraceDrawing::RerouteLinks(const ERDnodePtr &node)
{
    const QString q = node->QualName();
    // Every link at the node, in or out, is undrawn and the box's sites recomputed; with none left
    // on the control, DrawNewLinks redraws them all.
    for (const auto &list : { m_trace->LinksByOrg(q), m_trace->LinksByDst(q) })
        for (const LinkCandidatePtr &c : list)
            UndrawLink(c);
    if (TableBox *b = box(q))
        b->DoCoordinates();
    DrawNewLinks(node);
}

void ERTraceDrawing::onMouseUp()
{
    // Only a mouse-up that ended a node move reroutes. A link between two moved boxes is undrawn
    // and redrawn once for each end.
    if (!m_fco || m_fco->LastUserAction() != FlowChart::MovedNodes)
        return;
    for (const ERDnodePtr &n : m_trace->NodesByTable().Items())
        if (HasMoved(n))
            RerouteLinks(n);
}

void ERTraceDrawing::colourLink(FlowLink *link, bool selected)
{
    // The link's key finds its candidate; a link the trace does not hold is left untouched.
    const LinkCandidatePtr c = m_trace->GetLink(link->key());
    if (!c)
        return;
    TableBox *from = box(c->Tbl1->QualName());
    TableBox *to = box(c->Tbl2->QualName());
    link->setColor(omb::fromWinColor(quint32(selected ? m_trace->SelLinkColor : 0)));
    if (from)
        from->SetColumnColor(c->ColList1(), selected ? 16711680 : 0);
    if (to)
        to->SetColumnColor(c->ColList2(), selected ? 65280 : 0);
}

void ERTraceDrawing::onSelChange()
{
    // The trace's SelChange goes out first. Deselected links are reset before new ones are
    // coloured, so a column shared by both ends up in the selected colour.
    emit m_trace->SelChange();
    for (FlowLink *l : m_fco->DeSelectedLinks())
        colourLink(l, false);
    for (FlowLink *l : m_fco->NewlySelectedLinks())
        colourLink(l, true);
}

void ERTraceDrawing::DrawOtherLinks(const TableDefPtr &table)
{
    const ERDnodePtr node = m_trace->GetNode(table->QualName());
    // A table not in the graph adds nothing.
    if (!node)
        return;
    for (const ERDnodePtr &other : m_trace->NodesByTable().Items()) {
        if (other->QualName() == node->QualName())
            continue;
        // Pairs joined by a declared foreign key in either direction get no inferred match.
        if (m_trace->FKBetween(table, other->Table) || m_trace->FKBetween(other->Table, table))
            continue;
        OtherLinks(node, other);
        OtherLinks(other, node);
    }
}

void ERTraceDrawing::OtherLinks(const ERDnodePtr &from, const ERDnodePtr &to)
{
    if (from == to)
        return;
    // known starts with the candidates already registered from origin to destination and grows
    // with each new one, so RedundantLink also filters repeats within this call.
    QList<LinkCandidatePtr> known = m_trace->LinksByOD(from->Table, to->Table);
    const LinkCandidatePtr r = m_trace->PKmatch(from->Table, to->Table);
    // A primary-key match takes precedence: once one is found the destination's indexes are not
    // tried, even when the match itself was redundant.
    if (r) {
        if (!ERTrace::RedundantLink(r, known)) {
            known << r;
            m_trace->RegisterLink(r);
            DrawLink(r);
        }
        return;
    }
    const std::vector<KeyDefPtr> indexes = to->Table->Keys().items();
    for (const KeyDefPtr &ix : indexes) {
        const LinkCandidatePtr s = m_trace->IXmatch(from->Table, ix);
        if (s && !ERTrace::RedundantLink(s, known)) {
            known << s;
            m_trace->RegisterLink(s);
            DrawLink(s);
        }
    }
}
