/*
 * Translates between the numeric codes of the node properties dialog and the flowchart node's own
 * state. Alignment is computed straight from the node's alignment bits. Draw style and shape first
 * look for a code kept earlier as a prefixed dynamic property, and otherwise derive it from the
 * pen style or shape. Each setter stores the code and also sets the control's own equivalent.
 * Codes the control draws alike, such as draw style 0 and 6 or shape 1 and 50, read back exactly
 * only through the kept property.
 */
#include "NodeLook.h"

#include "FlowNode.h"

#include <QByteArray>

namespace {

// Indexed by the horizontal part of a code (code / 3), so the order must match the 0, 1, 2 that
// alignmentCode gives left, right and centre.
const Qt::Alignment Horizontal[] = { Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter };
// Indexed by code % 3, matching the vertical 0, 1, 2 that alignmentCode gives top, centre and
// bottom.
const Qt::Alignment Vertical[] = { Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom };

// Names the dynamic property of a kept setting with a fixed prefix, so "Shape" is stored under
// "ombShape".
QByteArray kept(const char *name)
{
    return QByteArray("omb") + name;
}

} // namespace

namespace NodeLook {

int alignmentCode(const FlowNode &node)
{
    const int a = node.alignment();
    // Right is tested before centre, and anything else, left included, gives 0.
    const int h = (a & Qt::AlignRight) ? 1 : (a & Qt::AlignHCenter) ? 2 : 0;
    const int v = (a & Qt::AlignVCenter) ? 1 : (a & Qt::AlignBottom) ? 2 : 0;
    // Right and bottom give h 1 and v 2, so the code is 1 * 3 + 2 = 5, and setAlignmentCode(5)
    // restores Right | Bottom.
    return h * 3 + v;
}

void setAlignmentCode(FlowNode &node, int code)
{
    // An out-of-range code becomes 7, which is horizontal 2 and vertical 1: centred both ways.
    if (code < 0 || code > 8)
        code = 7;
    node.setAlignment(int(Horizontal[code / 3] | Vertical[code % 3]));
}

int drawStyleCode(const FlowNode &node)
{
    // A stored code wins, which is how 6 reads back as 6 although it draws solid like 0.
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
    // Indexed by the code itself; code 6 draws with a solid pen, as 0 does.
    static const Qt::PenStyle Styles[]
        = { Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen, Qt::SolidLine };
    if (code < 0 || code > 6)
        code = 0;
    // Stored before the pen is set so that drawStyleCode returns exactly this code.
    node.setProperty(kept("DrawStyle"), code);
    node.setOutlineStyle(Styles[code]);
}

namespace {

// Each code of the dialog's shape list and the outline the control draws for it;
// codes that name the same figure (Losange and Decision, Octogon, the Extract and
// Merge triangles, Connector and Ellipse) share one outline.
struct ShapeOfCode
{
    int code;
    FlowNode::Shape shape;
};

constexpr ShapeOfCode ShapeCodes[] = {
    { 0, FlowNode::Ellipse },
    { 1, FlowNode::Rectangle },
    { 2, FlowNode::RoundRect },
    { 3, FlowNode::Diamond },
    { 4, FlowNode::NorthTriangle },
    { 5, FlowNode::SouthTriangle },
    { 6, FlowNode::EastTriangle },
    { 7, FlowNode::WestTriangle },
    { 8, FlowNode::Hexagon },
    { 9, FlowNode::RectEdgeBump },
    { 10, FlowNode::RectEdgeEtched },
    { 11, FlowNode::RectEdgeRaised },
    { 12, FlowNode::RectEdgeSunken },
    { 13, FlowNode::TriangleRectangle },
    { 14, FlowNode::Pentagon },
    { 15, FlowNode::Octagon },
    { 50, FlowNode::Rectangle },
    { 51, FlowNode::RoundRect },
    { 52, FlowNode::Diamond },
    { 53, FlowNode::Data },
    { 54, FlowNode::PredefinedProcess },
    { 55, FlowNode::InternalStorage },
    { 56, FlowNode::Document },
    { 57, FlowNode::MultiDocument },
    { 58, FlowNode::Termination },
    { 59, FlowNode::Hexagon },
    { 60, FlowNode::ManualInput },
    { 61, FlowNode::ManualOperation },
    { 62, FlowNode::Ellipse },
    { 63, FlowNode::OffPageConnection },
    { 64, FlowNode::Card },
    { 65, FlowNode::PunchedTape },
    { 66, FlowNode::SummingJunction },
    { 67, FlowNode::Or },
    { 68, FlowNode::Collate },
    { 69, FlowNode::Sort },
    { 70, FlowNode::NorthTriangle },
    { 71, FlowNode::SouthTriangle },
    { 72, FlowNode::StoredData },
    { 73, FlowNode::Delay },
    { 74, FlowNode::SequentialAccessStorage },
    { 75, FlowNode::MagneticDisk },
    { 76, FlowNode::DirectAccessStorage },
    { 77, FlowNode::Display },
    { 78, FlowNode::Transport },
    { 79, FlowNode::ProcessIso },
};

} // namespace

int shapeCode(const FlowNode &node)
{
    // A stored code wins; without one, the lowest code drawing the node's shape is returned, e.g.
    // Diamond gives 3 rather than 52, and an unlisted shape reads as 1.
    const QVariant v = node.property(kept("Shape"));
    if (v.isValid())
        return v.toInt();
    // The first code that draws the node's outline.
    for (const ShapeOfCode &s : ShapeCodes)
        if (s.shape == node.shape_())
            return s.code;
    return 1;
}

void setShapeCode(FlowNode &node, int code)
{
    // Stored as given, even a code missing from the list, so the dialog shows it again.
    node.setProperty(kept("Shape"), code);
    // A code outside the list shows as a rectangle.
    FlowNode::Shape shape = FlowNode::Rectangle;
    for (const ShapeOfCode &s : ShapeCodes)
        if (s.code == code)
            shape = s.shape;
    node.setShape(shape);
}

// The three named flags read the item's own visibility and flags; any other name reads its kept
// property, which is false when it was never set.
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
    // A setting that was never kept gives the caller's fallback.
    const QVariant v = node.property(kept(name));
    return v.isValid() ? v : fallback;
}

void setSetting(FlowNode &node, const char *name, const QVariant &value)
{
    node.setProperty(kept(name), value);
}

} // namespace NodeLook
