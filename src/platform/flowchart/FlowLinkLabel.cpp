#include "FlowLinkLabel.h"

#include "FlowLink.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QPainter>
#include <QPalette>

namespace {

constexpr double Pad = 30;
constexpr int TextFlags = Qt::AlignCenter;

} // namespace

FlowLinkLabel::FlowLinkLabel(FlowLink *link)
    : m_link(link)
{
    // Above the nodes (1) and the links (0); clicks go through to what lies below.
    setZValue(2);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

FlowLinkLabel::~FlowLinkLabel()
{
    if (m_link)
        m_link->m_label = nullptr;
}

QFont FlowLinkLabel::labelFont()
{
    QFont f;
    f.setPixelSize(160);
    return f;
}

QSizeF FlowLinkLabel::textSize(const QString &text)
{
    const QRectF r = QFontMetricsF(labelFont()).boundingRect(QRectF(0, 0, 1e6, 1e6), TextFlags, text);
    return QSizeF(r.width() + 2 * Pad, r.height() + 2 * Pad);
}

void FlowLinkLabel::place(const QString &text, const QRectF &sceneRect)
{
    prepareGeometryChange();
    m_text = text;
    m_size = sceneRect.size();
    setPos(sceneRect.topLeft());
    update();
}

void FlowLinkLabel::setTextColor(const QColor &c)
{
    m_color = c;
    update();
}

QRectF FlowLinkLabel::boundingRect() const
{
    return QRectF(QPointF(0, 0), m_size);
}

void FlowLinkLabel::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (m_text.isEmpty())
        return;
    const QRectF r = boundingRect();
    QColor back = QApplication::palette().color(QPalette::Window);
    if (scene() && scene()->backgroundBrush().style() != Qt::NoBrush)
        back = scene()->backgroundBrush().color();
    back.setAlpha(220);
    painter->setPen(Qt::NoPen);
    painter->setBrush(back);
    painter->drawRect(r);
    painter->setFont(labelFont());
    painter->setPen(m_color);
    painter->drawText(r, TextFlags, m_text);
}
