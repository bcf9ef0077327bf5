/*
 * Builds and tracks one table's box on the flowchart control. Setup sizes the frame to fit the
 * listed names and creates it through the wrapper. It then draws the header and one row per column
 * and computes the anchor sites from the frame's rounded edges. Every inner node is tied to the
 * frame by hidden links and reports its moves to follow, which shifts the other nodes by the same
 * offset using the positions kept in m_lastPos. Link placement picks sites with ClosestSite or
 * BestSite and records or drops their use with TagSite or UnTagSite; site positions stay those of
 * the last DoCoordinates call.
 */
#include "TableBox.h"

#include "ColDef.h"
#include "FCClass1.h"
#include "FlowChart.h"
#include "FlowLink.h"
#include "FlowNode.h"
#include "NodeLook.h"
#include "PKDef.h"
#include "TableDef.h"

#include <ombRuntime/Session.h>
#include <ombRuntime/Twips.h>
#include <ombRuntime/WinColor.h>

#include <QApplication>
#include <QPalette>

#include <cmath>

namespace {

// VB's CLng: to the nearest integer, halves to even.
qint32 clng(double v)
{
    return qint32(std::nearbyint(v));
}

const DiagramDimensions &dims()
{
    return Session::instance().dimensions();
}

} // namespace

// Reads the box metrics from the session once, so a later change there leaves an existing box as
// it was. PixelX and PixelY are the twips of one pixel, rounded, and serve as the inset of the
// header and rows from the frame.
TableBox::TableBox(QObject *parent)
    : QObject(parent)
    , FIELD_HEIGHT(dims().BoxFieldHeight)
    , HEADER_HEIGHT(dims().BoxHeaderHeight)
    , FIELD_OFFSET(dims().BoxFieldOffset)
    , CHARWIDTH(dims().BoxCharWidth)
    , PixelX(clng(omb::pixelsToTwips(1)))
    , PixelY(clng(omb::pixelsToTwips(1)))
{
}

TableBox::~TableBox()
{
    Clear();
}

FlowChart *TableBox::Fc() const
{
    return m_fcObj ? m_fcObj->Fc() : nullptr;
}

QList<FlowNode *> TableBox::Cnodes() const
{
    // Rows whose node was deleted elsewhere read as null through QPointer and are left out, so the
    // list can be shorter than the number of rows drawn.
    QList<FlowNode *> out;
    for (const auto &n : m_cnodes)
        if (n)
            out << n.data();
    return out;
}

FlowNode *TableBox::GetCnode(const QString &columnName) const
{
    // Names are matched case-insensitively by lowering them; when two listed columns differ only
    // in case, the index holds the later row, because DrawColumns overwrites the entry.
    const auto i = m_cnodeIndex.constFind(columnName.toLower());
    return i == m_cnodeIndex.constEnd() ? nullptr : m_cnodes.value(*i).data();
}

FlowNode *TableBox::ColNode(int position) const
{
    // Positions count from 1 in drawing order, as DrawColumns numbers them; 0 or a position past
    // the last row gives null.
    return position >= 1 && position <= m_cnodes.size() ? m_cnodes[position - 1].data() : nullptr;
}

FlowNode *TableBox::NewNode(double left, double top, double width, double height, const QString &key)
{
    // Setup must have stored the wrapper before any node is created.
    return m_fcObj->NewNode(left, top, width, height, key);
}

QList<ColDefPtr> TableBox::listedColumns() const
{
    QList<ColDefPtr> out;
    if (OnlyShowKeys) {
        for (const ColDefPtr &c : m_td->AllKeyColumns(true, true, true))
            out << c;
    } else {
        for (const ColDefPtr &c : m_td->Columns())
            out << c;
    }
    return out;
}

void TableBox::Setup(FCClass1 *fca, const TableDefPtr &tda, double x, double y, double cx, double cy, bool onlyKeys,
    bool qualName, const QString &key)
{
    m_fcObj = fca;
    OnlyShowKeys = onlyKeys;
    ShowQualName = qualName;
    if (dims().MinBoxWidth > cx)
        cx = dims().MinBoxWidth;
    if (dims().MinBoxHeight > cy)
        cy = dims().MinBoxHeight;
    m_td = tda;
    // MaxLen becomes the longest of the table's shown name and the listed column names, in
    // characters; the width check below multiplies it by CHARWIDTH.
    MaxLen = qint32((ShowQualName ? m_td->QualName() : m_td->Name()).size());
    const QList<ColDefPtr> cols = listedColumns();
    for (const ColDefPtr &c : cols)
        MaxLen = std::max(MaxLen, qint32(c->Name().size()));
    const double n = double(cols.size());
    // Grows the frame to fit the header and every row. Example: HEADER_HEIGHT 600, FIELD_HEIGHT
    // 240, four columns and PixelY 15 give 600 + 960 + 75 = 1635; a cy of 1500 is below that, so
    // it becomes 600 + 960 + 45 = 1605.
    if (HEADER_HEIGHT + n * FIELD_HEIGHT + 5 * PixelY > cy)
        cy = HEADER_HEIGHT + n * FIELD_HEIGHT + 3 * PixelY;
    // Width is checked the same way: two field offsets plus the longest name at CHARWIDTH per
    // character.
    if (2 * FIELD_OFFSET + 5 * PixelX + double(CHARWIDTH) * MaxLen > cx)
        cx = 2 * FIELD_OFFSET + 3 * PixelX + double(CHARWIDTH) * MaxLen;
    // The frame must exist before RedrawContent, which places the header and rows from its left,
    // top and width, and before DoCoordinates, which reads its geometry. Its position is recorded
    // first so that its first move yields a true offset in follow.
    m_tnode = NewNode(x, y, cx, cy, key);
    NodeLook::setAlignmentCode(*m_tnode, 6);
    m_tnode->setTag(QStringLiteral("Table=") + m_td->Name());
    m_lastPos.insert(m_tnode, m_tnode->pos());
    connect(m_tnode, &FlowNode::moved, this, &TableBox::follow);
    RedrawContent();
    DoCoordinates();
}

void TableBox::tie(FlowNode *inner)
{
    // Adds one link in each direction between the frame and the inner node; a null from addLink is
    // passed over. The links are hidden, unselectable and arrowless, so they neither show nor take
    // clicks.
    for (FlowLink *l : { m_tnode->addLink(inner), inner->addLink(m_tnode) }) {
        if (!l)
            continue;
        l->setHidden(true);
        l->setSelectable(false);
        l->setArrow(false);
    }
    // The recorded start position lets follow compute this node's first offset; a node missing
    // from m_lastPos moves nothing.
    m_lastPos.insert(inner, inner->pos());
    connect(inner, &FlowNode::moved, this, &TableBox::follow);
}

// The box moves as one, whichever of its nodes the user drags.
void TableBox::follow(FlowNode *moved)
{
    // m_following stops re-entry: each setPos below emits moved again, which would otherwise shift
    // the nodes a second time.
    if (m_following || !moved)
        return;
    const QPointF delta = moved->pos() - m_lastPos.value(moved, moved->pos());
    m_lastPos[moved] = moved->pos();
    if (delta.isNull())
        return;
    m_following = true;
    // The frame and the header are added to the rows; either may be null after removal or Clear,
    // and is then skipped.
    QList<FlowNode *> all = Cnodes();
    all << m_tnode.data() << m_header.data();
    for (FlowNode *n : std::as_const(all)) {
        if (!n || n == moved)
            continue;
        // Nodes the user drags along (selected) move by themselves.
        if (n->isSelected() && moved->isSelected())
            continue;
        n->setPos(n->pos() + delta);
        // The new position must be stored here because this node's own moved signal is ignored
        // while m_following is set; without it, the node's next drag would carry this offset
        // again.
        m_lastPos[n] = n->pos();
    }
    m_following = false;
}

void TableBox::DrawHeader()
{
    // The header sits one pixel inside the frame's left, top and right edges.
    const double l = m_tnode->left(), t = m_tnode->top(), w = m_tnode->width();
    // Keys of the box's own rather than the wrapper's "k" keys, which the tracer gives its links.
    m_header = NewNode(l + PixelX, t + PixelY, w - 2 * PixelX, HEADER_HEIGHT, m_tnode->key() + QStringLiteral("|"));
    NodeLook::setDrawStyleCode(*m_header, 5);
    m_header->setFillColor(QApplication::palette().color(QPalette::Button));
    NodeLook::setSetting(*m_header, "AutoSize", 0);
    // Three lines joined by CR LF: library name, table name and the table's description.
    m_header->setText(m_td->LibName() + QStringLiteral("\r\n") + m_td->Name() + QStringLiteral("\r\n") + m_td->Text());
    m_header->setTag(QStringLiteral("Tableheader=") + m_td->Name());
    const QString tip = m_td->Text().trimmed();
    if (!tip.isEmpty())
        m_header->setTooltip(tip);
    tie(m_header);
}

void TableBox::DrawColumns(const ColDefPtr &column, int position)
{
    const double l = m_tnode->left(), t = m_tnode->top(), w = m_tnode->width();
    // Rows start below the header, and position counts from 1. Example: position 3 with
    // FIELD_HEIGHT 240 puts the row's top at t + PixelY + HEADER_HEIGHT + 480, inset FIELD_OFFSET
    // further than the header on each side.
    FlowNode *row
        = NewNode(l + PixelX + FIELD_OFFSET, t + PixelY + HEADER_HEIGHT + double(FIELD_HEIGHT) * (position - 1),
            w - 2 * (PixelX + FIELD_OFFSET), FIELD_HEIGHT, m_tnode->key() + QStringLiteral("|") + column->Name());
    // The index is taken before appending, so it equals the row's zero-based place in m_cnodes.
    m_cnodeIndex.insert(column->Name().toLower(), int(m_cnodes.size()));
    m_cnodes << row;
    NodeLook::setSetting(*row, "AutoSize", 0);
    row->setOutlineColor(QApplication::palette().color(QPalette::Base));
    NodeLook::setAlignmentCode(*row, 1);
    row->setText(column->Name());
    row->setTag(QStringLiteral("Column=") + column->Name());
    const QString tip = column->Text().trimmed();
    if (!tip.isEmpty())
        row->setTooltip(tip);
    tie(row);
}

void TableBox::RedrawContent()
{
    // Rows are appended to the current lists, so UnDrawContent must run first when redrawing a box
    // that already has content; otherwise the old header and rows stay on the chart beside the new
    // ones.
    DrawHeader();
    int i = 0;
    for (const ColDefPtr &c : listedColumns())
        DrawColumns(c, ++i);
}

void TableBox::UnDrawContent()
{
    // Takes the header and rows off the chart when it still exists and leaves the frame; their
    // positions are forgotten, so late moves of those nodes shift nothing.
    FlowChart *fc = Fc();
    if (m_header) {
        m_lastPos.remove(m_header);
        if (fc)
            fc->removeNode(m_header.data());
        m_header = nullptr;
    }
    for (const auto &n : std::as_const(m_cnodes)) {
        if (!n)
            continue;
        m_lastPos.remove(n);
        if (fc)
            fc->removeNode(n.data());
    }
    m_cnodes.clear();
    m_cnodeIndex.clear();
}

void TableBox::Clear()
{
    // Moves of nodes the box let go of find no recorded position and move nothing.
    m_lastPos.clear();
    m_fcObj = nullptr;
    m_tnode = nullptr;
    m_header = nullptr;
    m_td.reset();
    m_cnodes.clear();
    m_cnodeIndex.clear();
}

void TableBox::DoCoordinates()
{
    if (!m_tnode)
        return;
    // Edges are rounded to whole twips; the centre uses integer halving, so an odd sum drops the
    // half.
    Xl = clng(m_tnode->left());
    xh = clng(Xl + m_tnode->width());
    dx = xh - Xl;
    xc = (Xl + xh) / 2;
    yl = clng(m_tnode->top());
    yh = clng(yl + m_tnode->height());
    dy = yh - yl;
    yc = (yl + yh) / 2;
    // Each side gets 2·floor(0.8·length/FIELD_HEIGHT)+1 sites, an odd count, so one site sits at
    // the middle of the side. Example: dx 2400 with FIELD_HEIGHT 240 gives 8, so nsx = 17; dy 1605
    // gives floor(5.35) = 5, so nsy = 11 and nst = 56. fh keeps a zero field height from dividing
    // by zero.
    const qint32 fh = std::max<qint32>(FIELD_HEIGHT, 1);
    nsx = 2 * qint32(std::floor(dx * 0.8 / fh)) + 1;
    nsy = 2 * qint32(std::floor(dy * 0.8 / fh)) + 1;
    nsx = std::max<qint32>(nsx, 1);
    nsy = std::max<qint32>(nsy, 1);
    nst = 2 * (nsx + nsy);
    // Reassigning the vectors, with ClearSites after it, drops every weight, so links tagged
    // before this call are no longer counted.
    m_siteX.assign(size_t(nst), 0);
    m_siteY.assign(size_t(nst), 0);
    m_siteSide.assign(size_t(nst), 0);
    m_siteWeight.assign(size_t(nst), 0);
    ClearSites();
}

void TableBox::ClearSites()
{
    std::fill(m_siteWeight.begin(), m_siteWeight.end(), 0.0);
    // nst is zero only before the first DoCoordinates, when the vectors are still empty.
    if (nst == 0)
        return;
    // Each site sits at the middle of an equal segment of its side, numbered clockwise: the top
    // from left to right from 0, the right side downward from nsx, the bottom from right to left
    // from nsx+nsy, and the left side upward from 2·nsx+nsy. Example: dx 2400 with nsx 17 puts
    // site 0 at Xl + 71, rounded from 70.6.
    for (qint32 i = 0; i < nsx; ++i) {
        m_siteX[size_t(i)] = clng(Xl + (i + 0.5) * dx / nsx);
        m_siteY[size_t(i)] = yl;
        m_siteSide[size_t(i)] = 0;
        const size_t b = size_t(nsx + nsy + i);
        m_siteX[b] = clng(xh - (i + 0.5) * dx / nsx);
        m_siteY[b] = yh;
        m_siteSide[b] = 2;
    }
    for (qint32 i = 0; i < nsy; ++i) {
        const size_t r = size_t(nsx + i);
        m_siteX[r] = xh;
        m_siteY[r] = clng(yl + (i + 0.5) * dy / nsy);
        m_siteSide[r] = 1;
        const size_t l = size_t(2 * nsx + nsy + i);
        m_siteX[l] = Xl;
        m_siteY[l] = clng(yh - (i + 0.5) * dy / nsy);
        m_siteSide[l] = 3;
    }
}

qint32 TableBox::GetSide(double xt, double yt) const
{
    // Sides are numbered as in ClearSites, with y growing downward; a point exactly at the centre
    // has no direction and is given the bottom.
    if (xt == xc && yt == yc)
        return 2;
    const double x = xt - xc, y = yt - yc;
    // The point belongs to the top or bottom when its slope from the centre is steeper than the
    // frame's diagonal, |y/x| > dy/dx, cross-multiplied to avoid dividing; a point on a diagonal
    // goes to the left or right.
    if (std::abs(y * dx) > std::abs(x * dy))
        return yt > yc ? 2 : 0;
    return xt > xc ? 1 : 3;
}

qint32 TableBox::ClosestSite(double xt, double yt) const
{
    if (nst == 0)
        return 0;
    // The centre gives no ray to follow, so a fixed index near the end is taken; it lies on the
    // left side when nsy is above 1.
    if (xt == xc && yt == yc)
        return SiteIndex(nst - nsy / 2);
    const double x = xt - xc, y = yt - yc;
    double d = 0;
    // d is where the ray from the centre through the point crosses the frame, counted in sites
    // from the start of that side plus the sites of the sides before it. Example: a point straight
    // above the centre has x 0, so d = nsx/2 on the top; with nsx 17 that is 8.5, which clng
    // rounds to 8, the middle top site.
    switch (GetSide(xt, yt)) {
    case 0:
        d = (1 - dy * x / (dx * y)) * nsx * 0.5;
        break;
    case 1:
        d = (dx * y / (dy * x) + 1) * nsy * 0.5 + nsx;
        break;
    case 2:
        d = (1 - dy * x / (dx * y)) * nsx * 0.5 + nsx + nsy;
        break;
    default:
        d = (dx * y / (dy * x) + 1) * nsy * 0.5 + nsy + 2 * nsx;
        break;
    }
    return SiteIndex(clng(d));
}

qint32 TableBox::BestSite(double xt, double yt) const
{
    // A site's cost is its distance in steps from the closest site plus its weight. The search
    // widens one step at a time in both directions and stops once distance alone reaches the best
    // cost. Strict comparison keeps the nearer site, and the clockwise one at equal distance.
    // Example: the closest site carries one tag (5, neighbours 2, next 0.5). Step 1 costs 3, step
    // 2 costs 2.5, and step 3 ends the search since 3 is not below 2.5, so s+2 wins.
    const qint32 s = ClosestSite(xt, yt);
    qint32 best = s;
    double cost = SiteWeight(s);
    for (qint32 i = 1; i <= nsx + nsy && i < cost; ++i) {
        qint32 k = SiteIndex(s + i);
        if (i + SiteWeight(k) < cost) {
            best = k;
            cost = i + SiteWeight(k);
        }
        k = SiteIndex(s - i);
        if (i + SiteWeight(k) < cost) {
            best = k;
            cost = i + SiteWeight(k);
        }
    }
    return best;
}

void TableBox::addWeight(qint32 n, double sign)
{
    if (m_siteWeight.empty())
        return;
    // A tag weighs 5 on its site, 2 on each neighbour and 0.5 two sites away, wrapping round
    // corners through SiteIndex; these values are exact in binary, so UnTagSite exactly undoes
    // TagSite.
    m_siteWeight[size_t(SiteIndex(n))] += sign * 5;
    m_siteWeight[size_t(SiteIndex(n + 1))] += sign * 2;
    m_siteWeight[size_t(SiteIndex(n - 1))] += sign * 2;
    m_siteWeight[size_t(SiteIndex(n + 2))] += sign * 0.5;
    m_siteWeight[size_t(SiteIndex(n - 2))] += sign * 0.5;
}

void TableBox::TagSite(qint32 n)
{
    addWeight(n, 1);
}

void TableBox::UnTagSite(qint32 n)
{
    addWeight(n, -1);
}

void TableBox::UnBoldAll()
{
    for (FlowNode *n : Cnodes()) {
        QFont f = n->font();
        f.setBold(false);
        n->setFont(f);
    }
}

void TableBox::MarkPK()
{
    const PKDefPtr pk = m_td ? m_td->PrimaryKey() : nullptr;
    if (!pk)
        return;
    // Key columns are looked up case-insensitively; a key column without a row, for example one
    // that is not listed, is passed over.
    for (const QString &name : pk->ColList()) {
        if (FlowNode *n = GetCnode(name)) {
            QFont f = n->font();
            f.setBold(true);
            n->setFont(f);
        }
    }
}

void TableBox::SetColumnColor(const std::optional<QStringList> &list, qint32 winColor)
{
    // The colour arrives as a Windows color number and is converted once for all rows.
    const QColor c = omb::fromWinColor(quint32(winColor));
    if (!list) {
        for (FlowNode *n : Cnodes())
            n->setTextColor(c);
        return;
    }
    for (const QString &name : *list)
        if (FlowNode *n = name.isEmpty() ? nullptr : GetCnode(name))
            n->setTextColor(c);
}

bool TableBox::HasMoved() const
{
    if (!m_tnode)
        return false;
    // Compares against the edges DoCoordinates last rounded; after a move the sites still describe
    // the old place until DoCoordinates runs again.
    return m_tnode->left() != Xl || m_tnode->top() != yl;
}
