#include "NodeLook.h"

#include "FlowNode.h"

#include <QByteArray>

namespace {

const Qt::Alignment Horizontal[] = { Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter };
const Qt::Alignment Vertical[] = { Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom };

QByteArray kept(const char *name)
{
    return QByteArray("omb") + name;
}

} // namespace

namespace NodeLook {

int alignmentCode(const FlowNode &node)
{
    const int a = node.alignment();
    const int h = (a & Qt::AlignRight) ? 1 : (a & Qt::AlignHCenter) ? 2 : 0;
    const int v = (a & Qt::AlignVCenter) ? 1 : (a & Qt::AlignBottom) ? 2 : 0;
    return h * 3 + v;
}

void setAlignmentCode(FlowNode &node, int code)
{
    if (code < 0 || code > 8)
        code = 7;
    node.setAlignment(int(Horizontal[code / 3] | Vertical[code % 3]));
}

int drawStyleCode(const FlowNode &node)
{
    const QVariant v = node.property(kept("DrawStyle"));
    if (v.isValid())
        return v.toInt();
    switch (node.outlineStyle()) {
    case Qt::DashLine:
        return 1;
    case Qt::DotLine:
        return 2;
    case Qt::DashDotLine:
        return 3;
    case Qt::DashDotDotLine:
        return 4;
    case Qt::NoPen:
        return 5;
    default:
        return 0;
    }
}

void setDrawStyleCode(FlowNode &node, int code)
{
    static const Qt::PenStyle Styles[]
        = { Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen, Qt::SolidLine };
    if (code < 0 || code > 6)
        code = 0;
    node.setProperty(kept("DrawStyle"), code);
    node.setOutlineStyle(Styles[code]);
}

int shapeCode(const FlowNode &node)
{
    const QVariant v = node.property(kept("Shape"));
    if (v.isValid())
        return v.toInt();
    switch (node.shape_()) {
    case FlowNode::Ellipse:
        return 0;
    case FlowNode::RoundRect:
        return 2;
    case FlowNode::Diamond:
        return 3;
    case FlowNode::Hexagon:
        return 8;
    case FlowNode::Octagon:
        return 15;
    case FlowNode::Document:
        return 56;
    default:
        return 1;
    }
}

void setShapeCode(FlowNode &node, int code)
{
    node.setProperty(kept("Shape"), code);
    // The control draws a few outlines; every other shape shows as a rectangle.
    switch (code) {
    case 0:
        node.setShape(FlowNode::Ellipse);
        break;
    case 2:
        node.setShape(FlowNode::RoundRect);
        break;
    case 3:
    case 52:
        node.setShape(FlowNode::Diamond);
        break;
    case 8:
    case 59:
        node.setShape(FlowNode::Hexagon);
        break;
    case 15:
        node.setShape(FlowNode::Octagon);
        break;
    case 56:
        node.setShape(FlowNode::Document);
        break;
    case 58:
        node.setShape(FlowNode::RoundRect);
        break;
    default:
        node.setShape(FlowNode::Rectangle);
        break;
    }
}

bool flag(const FlowNode &node, const char *name)
{
    const QByteArray n(name);
    if (n == "Hidden")
        return !node.isVisible();
    if (n == "Selectable")
        return node.flags() & QGraphicsItem::ItemIsSelectable;
    if (n == "Moveable")
        return node.flags() & QGraphicsItem::ItemIsMovable;
    return node.property(kept(name)).toBool();
}

void setFlag(FlowNode &node, const char *name, bool on)
{
    const QByteArray n(name);
    if (n == "Hidden")
        node.setVisible(!on);
    else if (n == "Selectable")
        node.setFlag(QGraphicsItem::ItemIsSelectable, on);
    else if (n == "Moveable")
        node.setFlag(QGraphicsItem::ItemIsMovable, on);
    else
        node.setProperty(kept(name), on);
}

QVariant setting(const FlowNode &node, const char *name, const QVariant &fallback)
{
    const QVariant v = node.property(kept(name));
    return v.isValid() ? v : fallback;
}

void setSetting(FlowNode &node, const char *name, const QVariant &value)
{
    node.setProperty(kept(name), value);
}

} // namespace NodeLook
