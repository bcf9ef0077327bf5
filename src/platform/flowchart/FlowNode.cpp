#include "FlowNode.h"

#include "FlowChart.h"
#include "FlowLink.h"

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cmath>
#include <initializer_list>
#include <stdexcept>

namespace {

// Scene units are twips: a point is 20 of them.
constexpr double TwipsPerPoint = 20.0;

QList<FlowLink *> live(const QList<QPointer<FlowLink>> &links)
{
    QList<FlowLink *> out;
    for (const auto &l : links)
        if (l)
            out << l;
    return out;
}

} // namespace

FlowNode::FlowNode(FlowChart *chart, const QRectF &rect)
    : m_chart(chart)
    , m_size(rect.size())
    , m_font(chart ? chart->chartFont() : QFont())
{
    setPos(rect.topLeft());
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
    setZValue(1);
}

FlowNode::~FlowNode()
{
    if (m_chart && !m_chart->m_ending)
        m_chart->indexKey(m_key, QString(), this);
}

void FlowNode::changed()
{
    update();
    if (m_chart)
        m_chart->markChanged();
}

void FlowNode::setKey(const QString &key)
{
    if (key == m_key)
        return;
    if (m_chart && m_chart->keyInUse(key))
        throw std::invalid_argument("the key is already used by another node or link of the control");
    if (m_chart)
        m_chart->indexKey(m_key, key, this);
    m_key = key;
}

void FlowNode::setText(const QString &text)
{
    m_text = text;
    changed();
}

void FlowNode::setLeft(double twips)
{
    setPos(twips, pos().y());
}

void FlowNode::setTop(double twips)
{
    setPos(pos().x(), twips);
}

void FlowNode::setSize(double width, double height)
{
    prepareGeometryChange();
    m_size = QSizeF(qMax(0.0, width), qMax(0.0, height));
    rerouteLinks();
    changed();
}

void FlowNode::setShape(Shape shape)
{
    prepareGeometryChange();
    m_shape = shape;
    changed();
}

void FlowNode::setFillColor(const QColor &c)
{
    m_fill = c;
    changed();
}

void FlowNode::setTextColor(const QColor &c)
{
    m_textColor = c;
    changed();
}

void FlowNode::setOutlineColor(const QColor &c)
{
    m_outline = c;
    changed();
}

void FlowNode::setOutlineStyle(Qt::PenStyle style)
{
    m_outlineStyle = style;
    changed();
}

void FlowNode::setFont(const QFont &font)
{
    m_font = font;
    changed();
}

void FlowNode::setAlignment(int alignment)
{
    m_alignment = alignment;
    changed();
}

void FlowNode::setPicture(const QImage &picture)
{
    m_picture = picture;
    changed();
}

QList<FlowLink *> FlowNode::outLinks() const
{
    return live(m_out);
}

QList<FlowLink *> FlowNode::inLinks() const
{
    return live(m_in);
}

void FlowNode::rerouteLinks()
{
    for (FlowLink *l : live(m_out) + live(m_in))
        l->updatePath();
}

FlowLink *FlowNode::addLink(FlowNode *destination)
{
    if (!destination || !m_chart || destination->m_chart != m_chart)
        return nullptr;
    auto *link = new FlowLink(this, destination);
    m_out << link;
    destination->m_in << link;
    scene()->addItem(link);
    link->updatePath();
    m_chart->markChanged();
    return link;
}

QPainterPath FlowNode::outline() const
{
    const QRectF r(QPointF(0, 0), m_size);
    const double w = r.width(), h = r.height();
    QPainterPath p;
    // Lines inside a shape (a process's bars, a junction's cross) are subpaths of
    // the outline; winding keeps the whole shape filled.
    p.setFillRule(Qt::WindingFill);
    const auto polygon = [&p](std::initializer_list<QPointF> points) {
        QPolygonF poly(points);
        poly << poly.first();
        p.addPolygon(poly);
    };
    const auto line = [&p](QPointF a, QPointF b) {
        p.moveTo(a);
        p.lineTo(b);
    };
    const auto document = [&p](const QRectF &d) {
        const double wave = d.height() / 8;
        p.moveTo(d.topLeft());
        p.lineTo(d.topRight());
        p.lineTo(d.right(), d.bottom() - wave);
        p.cubicTo(d.left() + d.width() * 0.75, d.bottom() - 2 * wave, d.left() + d.width() * 0.25, d.bottom() + wave,
            d.left(), d.bottom() - wave);
        p.closeSubpath();
    };
    switch (m_shape) {
    case RoundRect:
        p.addRoundedRect(r, qMin(w, h) / 6, qMin(w, h) / 6);
        break;
    case Ellipse:
        p.addEllipse(r);
        break;
    case Diamond:
        polygon({ { w / 2, 0 }, { w, h / 2 }, { w / 2, h }, { 0, h / 2 } });
        break;
    case Hexagon: {
        const double d = qMin(w / 4, h / 2);
        polygon({ { d, 0 }, { w - d, 0 }, { w, h / 2 }, { w - d, h }, { d, h }, { 0, h / 2 } });
        break;
    }
    case Octagon: {
        const double d = qMin(w, h) / 4;
        polygon({ { d, 0 }, { w - d, 0 }, { w, d }, { w, h - d }, { w - d, h }, { d, h }, { 0, h - d }, { 0, d } });
        break;
    }
    case Document:
        document(r);
        break;
    case NorthTriangle:
        polygon({ { w / 2, 0 }, { w, h }, { 0, h } });
        break;
    case SouthTriangle:
        polygon({ { 0, 0 }, { w, 0 }, { w / 2, h } });
        break;
    case EastTriangle:
        polygon({ { 0, 0 }, { w, h / 2 }, { 0, h } });
        break;
    case WestTriangle:
        polygon({ { w, 0 }, { w, h }, { 0, h / 2 } });
        break;
    case RectEdgeBump:
    case RectEdgeEtched:
    case RectEdgeRaised:
    case RectEdgeSunken: {
        // A frame with an inner edge: all round (bump, etched twice), or on the
        // lit sides (raised) or the shaded sides (sunken).
        const double d = qMin(w, h) / 10;
        const QRectF in = r.adjusted(d, d, -d, -d);
        p.addRect(r);
        if (m_shape == RectEdgeBump || m_shape == RectEdgeEtched)
            p.addRect(in);
        if (m_shape == RectEdgeEtched)
            p.addRect(in.adjusted(d / 2, d / 2, -d / 2, -d / 2));
        if (m_shape == RectEdgeRaised) {
            line(in.bottomLeft(), in.topLeft());
            line(in.topLeft(), in.topRight());
        } else if (m_shape == RectEdgeSunken) {
            line(in.topRight(), in.bottomRight());
            line(in.bottomRight(), in.bottomLeft());
        }
        break;
    }
    case TriangleRectangle:
        polygon({ { 0, 0 }, { w, h }, { 0, h } });
        break;
    case Pentagon:
        polygon({ { w / 2, 0 }, { w, h * 0.38 }, { w * 0.81, h }, { w * 0.19, h }, { 0, h * 0.38 } });
        break;
    case Data: {
        const double d = qMin(w / 5, h);
        polygon({ { d, 0 }, { w, 0 }, { w - d, h }, { 0, h } });
        break;
    }
    case PredefinedProcess:
        p.addRect(r);
        line({ w / 10, 0 }, { w / 10, h });
        line({ w * 0.9, 0 }, { w * 0.9, h });
        break;
    case InternalStorage:
        p.addRect(r);
        line({ w / 8, 0 }, { w / 8, h });
        line({ 0, h / 8 }, { w, h / 8 });
        break;
    case MultiDocument: {
        const double d = qMin(w, h) / 12;
        document(QRectF(2 * d, 0, w - 2 * d, h - 2 * d));
        document(QRectF(d, d, w - 2 * d, h - 2 * d));
        document(QRectF(0, 2 * d, w - 2 * d, h - 2 * d));
        break;
    }
    case Termination:
        p.addRoundedRect(r, qMin(w, h) / 2, qMin(w, h) / 2);
        break;
    case ManualInput:
        polygon({ { 0, h / 4 }, { w, 0 }, { w, h }, { 0, h } });
        break;
    case ManualOperation:
        polygon({ { 0, 0 }, { w, 0 }, { w * 0.8, h }, { w * 0.2, h } });
        break;
    case OffPageConnection:
        polygon({ { 0, 0 }, { w, 0 }, { w, h * 0.6 }, { w / 2, h }, { 0, h * 0.6 } });
        break;
    case Card: {
        const double d = qMin(w, h) / 4;
        polygon({ { d, 0 }, { w, 0 }, { w, h }, { 0, h }, { 0, d } });
        break;
    }
    case PunchedTape: {
        const double wave = h / 8;
        p.moveTo(0, wave);
        p.cubicTo(w * 0.25, 3 * wave, w * 0.75, -wave, w, wave);
        p.lineTo(w, h - wave);
        p.cubicTo(w * 0.75, h - 3 * wave, w * 0.25, h + wave, 0, h - wave);
        p.closeSubpath();
        break;
    }
    case SummingJunction:
    case Or: {
        p.addEllipse(r);
        if (m_shape == Or) {
            line({ w / 2, 0 }, { w / 2, h });
            line({ 0, h / 2 }, { w, h / 2 });
        } else {
            // The diagonals, from rim to rim.
            const double dx = w / 2 * 0.7071, dy = h / 2 * 0.7071;
            line({ w / 2 - dx, h / 2 - dy }, { w / 2 + dx, h / 2 + dy });
            line({ w / 2 + dx, h / 2 - dy }, { w / 2 - dx, h / 2 + dy });
        }
        break;
    }
    case Collate:
        polygon({ { 0, 0 }, { w, 0 }, { w / 2, h / 2 } });
        polygon({ { w / 2, h / 2 }, { w, h }, { 0, h } });
        break;
    case Sort:
        polygon({ { w / 2, 0 }, { w, h / 2 }, { w / 2, h }, { 0, h / 2 } });
        line({ 0, h / 2 }, { w, h / 2 });
        break;
    case StoredData:
        p.moveTo(w / 6, 0);
        p.lineTo(w, 0);
        p.quadTo(w * 2 / 3, h / 2, w, h);
        p.lineTo(w / 6, h);
        p.quadTo(-w / 6, h / 2, w / 6, 0);
        p.closeSubpath();
        break;
    case Delay:
        p.moveTo(0, 0);
        p.lineTo(w / 2, 0);
        p.arcTo(QRectF(0, 0, w, h), 90, -180);
        p.lineTo(0, h);
        p.closeSubpath();
        break;
    case SequentialAccessStorage:
        p.addEllipse(r);
        line({ w / 2, h }, { w, h });
        break;
    case MagneticDisk: {
        const QRectF top(0, 0, w, h / 5), bottom(0, h - h / 5, w, h / 5);
        p.moveTo(0, top.center().y());
        p.arcTo(top, 180, -180);
        p.lineTo(w, bottom.center().y());
        p.arcTo(bottom, 0, -180);
        p.closeSubpath();
        p.arcMoveTo(top, 180);
        p.arcTo(top, 180, 180);
        break;
    }
    case DirectAccessStorage: {
        const QRectF left(0, 0, w / 5, h), right(w - w / 5, 0, w / 5, h);
        p.moveTo(left.center().x(), 0);
        p.lineTo(right.center().x(), 0);
        p.arcTo(right, 90, -180);
        p.lineTo(left.center().x(), h);
        p.arcTo(left, 270, -180);
        p.closeSubpath();
        p.arcMoveTo(right, 90);
        p.arcTo(right, 90, 180);
        break;
    }
    case Display:
        p.moveTo(w / 6, 0);
        p.lineTo(w * 5 / 6, 0);
        p.cubicTo(w * 1.05, 0, w * 1.05, h, w * 5 / 6, h);
        p.lineTo(w / 6, h);
        p.lineTo(0, h / 2);
        p.closeSubpath();
        break;
    case Transport:
        polygon({ { 0, h / 4 }, { w * 0.7, h / 4 }, { w * 0.7, 0 }, { w, h / 2 }, { w * 0.7, h }, { w * 0.7, h * 0.75 },
            { 0, h * 0.75 } });
        break;
    case ProcessIso:
        p.addRect(r);
        line({ 0, h / 4 }, { w, h / 4 });
        break;
    case Rectangle:
        p.addRect(r);
        break;
    }
    return p;
}

QRectF FlowNode::textRect() const
{
    return QRectF(QPointF(0, 0), m_size).adjusted(60, 40, -60, -40);
}

QFont FlowNode::textFont() const
{
    return fitText().first;
}

int FlowNode::textFlags() const
{
    return fitText().second;
}

std::pair<QFont, int> FlowNode::fitText() const
{
    // A text too large for the node is drawn a little smaller first; a name still too
    // wide then breaks inside words rather than spill over the outline.
    QFont f = m_font;
    const int full = qMax(1, int(std::lround((m_font.pointSizeF() > 0 ? m_font.pointSizeF() : 8) * TwipsPerPoint)));
    const QRectF inner = textRect();
    const auto fits = [&](int size, int flags) {
        f.setPixelSize(size);
        const QRectF need = QFontMetricsF(f).boundingRect(inner, flags, m_text);
        return need.width() <= inner.width() + 0.5 && need.height() <= inner.height() + 0.5;
    };
    const int step = qMax(1, full / 10);
    for (int flags : { m_alignment | int(Qt::TextWordWrap), m_alignment | int(Qt::TextWrapAnywhere) }) {
        const int least = flags & Qt::TextWrapAnywhere ? full / 2 : full * 3 / 4;
        for (int size = full; size >= least; size -= step)
            if (fits(size, flags))
                return { f, flags };
    }
    f.setPixelSize(full / 2);
    return { f, m_alignment | int(Qt::TextWrapAnywhere) };
}

QRectF FlowNode::textInkRect() const
{
    if (m_text.isEmpty())
        return {};
    const auto [font, flags] = fitText();
    const QRectF ink = QFontMetricsF(font).boundingRect(textRect(), flags, m_text);
    return mapRectToScene(ink & QRectF(QPointF(0, 0), m_size));
}

QRectF FlowNode::boundingRect() const
{
    const double pad = 30; // the outline's pen and the selection frame
    return QRectF(QPointF(0, 0), m_size).adjusted(-pad, -pad, pad, pad);
}

QPainterPath FlowNode::shape() const
{
    return outline();
}

void FlowNode::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(m_outline, 15, m_outlineStyle);
    painter->setPen(m_outlineStyle == Qt::NoPen ? QPen(Qt::NoPen) : pen);
    painter->setBrush(m_fill);
    const QPainterPath path = outline();
    painter->drawPath(path);

    const QRectF inner = textRect();
    if (!m_picture.isNull()) {
        // Scaled into the node, keeping its shape, centred.
        QSizeF s = m_picture.size();
        s.scale(inner.size(), Qt::KeepAspectRatio);
        const QRectF target(inner.center() - QPointF(s.width() / 2, s.height() / 2), s);
        painter->drawImage(target, m_picture);
    }
    if (!m_text.isEmpty()) {
        painter->save();
        const auto [font, flags] = fitText();
        painter->setFont(font);
        painter->setPen(m_textColor);
        painter->setClipRect(QRectF(QPointF(0, 0), m_size), Qt::IntersectClip);
        painter->drawText(textRect(), flags, m_text);
        painter->restore();
    }
    if (option->state & QStyle::State_Selected) {
        painter->setPen(QPen(QColor(0, 120, 215), 20, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(QPointF(0, 0), m_size).adjusted(-20, -20, 20, 20));
    }
}

QVariant FlowNode::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionHasChanged) {
        rerouteLinks();
        if (m_chart)
            m_chart->nodeMoved();
        emit moved(this);
    } else if (change == ItemSelectedHasChanged && m_chart) {
        m_chart->trackSelection();
    }
    return QGraphicsObject::itemChange(change, value);
}
