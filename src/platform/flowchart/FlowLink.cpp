#include "FlowLink.h"

#include "FlowChart.h"
#include "FlowLinkLabel.h"
#include "FlowNode.h"

#include <QGraphicsScene>
#include <QLineF>
#include <QPainter>
#include <QPainterPathStroker>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

// Where the line from the node's centre towards target leaves the node's outline.
QPointF edgePoint(const FlowNode *node, const QPointF &target)
{
    const QRectF r = node->sceneRectTwips();
    const QPointF c = r.center();
    const QLineF ray(c, target);
    if (ray.length() < 1)
        return c;
    const QPainterPath outline = node->mapToScene(node->shape());
    // Bisect along the ray for the outline crossing.
    double lo = 0, hi = 1;
    if (outline.contains(target))
        return c;
    for (int i = 0; i < 30; ++i) {
        const double mid = (lo + hi) / 2;
        if (outline.contains(ray.pointAt(mid)))
            lo = mid;
        else
            hi = mid;
    }
    return ray.pointAt(hi);
}

} // namespace

FlowLink::FlowLink(FlowNode *from, FlowNode *to)
    : m_chart(from ? from->chart() : nullptr)
    , m_from(from)
    , m_to(to)
{
    setFlags(ItemIsSelectable);
    setZValue(0);
}

FlowLink::~FlowLink()
{
    const bool chartEnding = m_chart && m_chart->m_ending;
    if (m_label) {
        m_label->m_link = nullptr;
        if (!chartEnding || !m_label->scene())
            delete m_label;
    }
    if (!chartEnding && m_from && m_from->chart())
        m_from->chart()->indexKey(m_key, QString(), this);
}

void FlowLink::setKey(const QString &key)
{
    if (key == m_key)
        return;
    if (m_from && m_from->chart() && m_from->chart()->keyInUse(key))
        throw std::invalid_argument("the key is already used by another node or link of the control");
    if (m_from && m_from->chart())
        m_from->chart()->indexKey(m_key, key, this);
    m_key = key;
}

void FlowLink::setText(const QString &text)
{
    m_text = text;
    updatePath();
}

void FlowLink::setColor(const QColor &c)
{
    m_color = c;
    if (m_label)
        m_label->setTextColor(c);
    update();
}

void FlowLink::setLineStyle(int style)
{
    m_style = style;
    updatePath();
}

void FlowLink::setArrow(bool on)
{
    m_arrow = on;
    updatePath();
}

void FlowLink::setSelectable(bool on)
{
    setFlag(ItemIsSelectable, on);
}

void FlowLink::setAnchors(const QPointF &fromOffset, int fromSide, const QPointF &toOffset, int toSide, double stub)
{
    m_anchored = true;
    m_fromOffset = fromOffset;
    m_toOffset = toOffset;
    m_fromSide = fromSide;
    m_toSide = toSide;
    m_stub = stub;
    updatePath();
}

void FlowLink::clearAnchors()
{
    m_anchored = false;
    updatePath();
}

namespace {

QPointF offSide(const QPointF &p, int side, double d)
{
    switch (side) {
    case 0:
        return QPointF(p.x(), std::max(p.y() - d, 1.0));
    case 1:
        return QPointF(p.x() + d, p.y());
    case 2:
        return QPointF(p.x(), p.y() + d);
    case 3:
        return QPointF(std::max(p.x() - d, 1.0), p.y());
    default:
        return p;
    }
}

} // namespace

QList<QPointF> FlowLink::points() const
{
    QList<QPointF> pts;
    if (!m_from || !m_to)
        return pts;
    if (m_anchored) {
        const QPointF a = m_from->pos() + m_fromOffset;
        const QPointF b = m_to->pos() + m_toOffset;
        pts << a << offSide(a, m_fromSide, m_stub) << offSide(b, m_toSide, m_stub) << b;
        return pts;
    }
    const QPointF a = m_from->sceneRectTwips().center();
    const QPointF b = m_to->sceneRectTwips().center();
    if (m_style == RightAngle && qAbs(a.y() - b.y()) > 1 && qAbs(a.x() - b.x()) > 1) {
        const double midY = (a.y() + b.y()) / 2;
        pts << edgePoint(m_from, QPointF(a.x(), midY)) << QPointF(a.x(), midY) << QPointF(b.x(), midY)
            << edgePoint(m_to, QPointF(b.x(), midY));
    } else {
        pts << edgePoint(m_from, b) << edgePoint(m_to, a);
    }
    return pts;
}

void FlowLink::updatePath()
{
    prepareGeometryChange();
    m_path = QPainterPath();
    m_head.clear();
    const QList<QPointF> pts = points();
    if (pts.size() < 2) {
        placeLabel();
        return;
    }
    m_path.moveTo(pts.first());
    for (int i = 1; i < pts.size(); ++i)
        m_path.lineTo(pts[i]);
    if (m_arrow) {
        const QLineF last(pts[pts.size() - 2], pts.last());
        if (last.length() > 0) {
            QLineF back(last.p2(), last.p1());
            back.setLength(150);
            QLineF l1 = back, l2 = back;
            l1.setAngle(back.angle() + 25);
            l2.setAngle(back.angle() - 25);
            m_head << last.p2() << l1.p2() << l2.p2();
        }
    }
    placeLabel();
}

QRectF FlowLink::labelRect() const
{
    return m_label && m_label->isVisible() ? m_label->sceneBoundingRect() : QRectF();
}

namespace {

// The distance from a point to a rectangle, 0 inside it.
double distanceTo(const QRectF &r, const QPointF &p)
{
    const double dx = std::max({ r.left() - p.x(), 0.0, p.x() - r.right() });
    const double dy = std::max({ r.top() - p.y(), 0.0, p.y() - r.bottom() });
    return std::hypot(dx, dy);
}

} // namespace

// The text goes to the free place nearest to the middle of the line: one that covers no
// node's text and no other link's text and lies inside the drawing's positive quarter.
// Boxes may be overlapped where they are empty; the label stays above them.
void FlowLink::placeLabel()
{
    const bool wanted = !m_text.isEmpty() && scene() && isVisible() && !m_path.isEmpty();
    if (!wanted) {
        if (m_label)
            m_label->setVisible(false);
        return;
    }
    if (!m_label) {
        m_label = new FlowLinkLabel(this);
        m_label->setTextColor(m_color);
    }
    if (m_label->scene() != scene())
        scene()->addItem(m_label);
    const QSizeF size = FlowLinkLabel::textSize(m_text);
    const double w = size.width(), h = size.height();

    // The middle segment of an anchored link runs between the two bend points.
    QList<QPointF> anchors;
    const QList<QPointF> pts = points();
    if (m_anchored && pts.size() == 4)
        anchors << (pts[1] + pts[2]) / 2;
    anchors << m_path.pointAtPercent(0.5) << m_path.pointAtPercent(0.3) << m_path.pointAtPercent(0.7);

    struct Candidate
    {
        QRectF rect;
        double cost;
    };
    std::vector<Candidate> candidates;
    for (int a = 0; a < anchors.size(); ++a) {
        const QPointF p = anchors[a];
        for (int iy = -8; iy <= 8; ++iy) {
            for (int ix = -8; ix <= 8; ++ix) {
                const QRectF r(p.x() - w / 2 + ix * w / 4, p.y() - h / 2 + iy * h / 2, w, h);
                candidates.push_back({ r, distanceTo(r, p) + a * h });
            }
        }
    }
    std::stable_sort(
        candidates.begin(), candidates.end(), [](const Candidate &x, const Candidate &y) { return x.cost < y.cost; });

    const auto blocked = [this](const QRectF &r) {
        if (r.left() < 0 || r.top() < 0)
            return true;
        for (QGraphicsItem *i : scene()->items(r, Qt::IntersectsItemBoundingRect)) {
            if (!i->isVisible() || i == m_label)
                continue;
            if (auto *n = dynamic_cast<FlowNode *>(i)) {
                if (n->textInkRect().intersects(r))
                    return true;
            } else if (auto *other = dynamic_cast<FlowLinkLabel *>(i)) {
                if (!other->text().isEmpty() && other->sceneBoundingRect().intersects(r))
                    return true;
            }
        }
        return false;
    };
    const auto crossesOtherLink = [this](const QRectF &r) {
        for (QGraphicsItem *i : scene()->items(r, Qt::IntersectsItemBoundingRect)) {
            auto *l = dynamic_cast<FlowLink *>(i);
            if (l && l != this && l->isVisible() && l->m_path.intersects(r))
                return true;
        }
        return false;
    };
    // A place on a line costs one text height more than one beside it; the
    // extra costs are only ever added, so the walk ends once the plain cost alone is higher.
    QPainterPathStroker stroker;
    stroker.setWidth(80);
    const QPainterPath line = stroker.createStroke(m_path);
    QRectF chosen = candidates.front().rect;
    double best = std::numeric_limits<double>::infinity();
    for (const Candidate &c : candidates) {
        if (c.cost >= best)
            break;
        double cost = c.cost + (line.intersects(c.rect) ? h : 0);
        if (cost < best && crossesOtherLink(c.rect))
            cost += h;
        if (cost < best && !blocked(c.rect)) {
            chosen = c.rect;
            best = cost;
        }
    }
    m_label->place(m_text, chosen);
    m_label->setVisible(true);
}

QVariant FlowLink::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemVisibleHasChanged || change == ItemSceneHasChanged) {
        if (m_label && !scene() && m_label->scene())
            m_label->scene()->removeItem(m_label);
        placeLabel();
    }
    return QGraphicsObject::itemChange(change, value);
}

QRectF FlowLink::boundingRect() const
{
    return (m_path.boundingRect() | m_head.boundingRect()).adjusted(-60, -60, 60, 60);
}

QPainterPath FlowLink::shape() const
{
    QPainterPathStroker s;
    s.setWidth(90);
    QPainterPath p = s.createStroke(m_path);
    p.addPolygon(m_head);
    return p;
}

void FlowLink::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = option->state & QStyle::State_Selected;
    const QColor c = selected ? QColor(0, 120, 215) : m_color;
    painter->setPen(QPen(c, selected ? 30 : 15, m_style == Dashed ? Qt::DashLine : Qt::SolidLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(m_path);
    if (!m_head.isEmpty()) {
        painter->setPen(QPen(c, 10));
        painter->setBrush(c);
        painter->drawPolygon(m_head);
    }
}
