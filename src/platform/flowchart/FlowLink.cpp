#include "FlowLink.h"

#include "FlowChart.h"
#include "FlowNode.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPathStroker>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <stdexcept>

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
    : m_from(from)
    , m_to(to)
{
    setFlags(ItemIsSelectable);
    setZValue(0);
}

FlowLink::~FlowLink()
{
    if (m_from && m_from->chart())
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
    if (pts.size() < 2)
        return;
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
    if (!m_text.isEmpty() && !m_path.isEmpty()) {
        QFont f = painter->font();
        f.setPixelSize(160);
        painter->setFont(f);
        painter->setPen(m_color);
        painter->drawText(m_path.pointAtPercent(0.5) + QPointF(40, -40), m_text);
    }
}
