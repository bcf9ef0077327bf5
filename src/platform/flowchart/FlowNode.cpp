#include "FlowNode.h"

#include "FlowChart.h"
#include "FlowLink.h"

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cmath>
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
    if (m_chart)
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
    QPainterPath p;
    const double w = r.width(), h = r.height();
    switch (m_shape) {
    case RoundRect:
        p.addRoundedRect(r, qMin(w, h) / 6, qMin(w, h) / 6);
        break;
    case Ellipse:
        p.addEllipse(r);
        break;
    case Diamond:
        p.addPolygon(QPolygonF({ { w / 2, 0 }, { w, h / 2 }, { w / 2, h }, { 0, h / 2 }, { w / 2, 0 } }));
        break;
    case Hexagon: {
        const double d = qMin(w / 4, h / 2);
        p.addPolygon(
            QPolygonF({ { d, 0 }, { w - d, 0 }, { w, h / 2 }, { w - d, h }, { d, h }, { 0, h / 2 }, { d, 0 } }));
        break;
    }
    case Octagon: {
        const double d = qMin(w, h) / 4;
        p.addPolygon(QPolygonF({ { d, 0 }, { w - d, 0 }, { w, d }, { w, h - d }, { w - d, h }, { d, h }, { 0, h - d },
            { 0, d }, { d, 0 } }));
        break;
    }
    case Document: {
        const double wave = h / 8;
        p.moveTo(0, 0);
        p.lineTo(w, 0);
        p.lineTo(w, h - wave);
        p.cubicTo(w * 0.75, h - 2 * wave, w * 0.25, h + wave, 0, h - wave);
        p.closeSubpath();
        break;
    }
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
