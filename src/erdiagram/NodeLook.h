#pragma once
#include <QVariant>
#include <Qt>

class FlowNode;

// The node settings of the diagram in the codes the node properties dialog
// lists (alignment 0-8, draw style 0-6, shape 0-15 and 50-79, the on/off flags),
// over the flowchart control's node. Settings the control has no use for are
// kept on the node as properties, so that the dialog shows them again.
namespace NodeLook {

int alignmentCode(const FlowNode &node);
void setAlignmentCode(FlowNode &node, int code);
int drawStyleCode(const FlowNode &node);
void setDrawStyleCode(FlowNode &node, int code);
int shapeCode(const FlowNode &node);
void setShapeCode(FlowNode &node, int code);
// Flags the control acts on: "Hidden", "Selectable", "Moveable"; any other name is kept.
bool flag(const FlowNode &node, const char *name);
void setFlag(FlowNode &node, const char *name, bool on);
// A kept setting (AutoSize, ShapeOrientation, PicturePosition, DrawWidth), with its default.
QVariant setting(const FlowNode &node, const char *name, const QVariant &fallback);
void setSetting(FlowNode &node, const char *name, const QVariant &value);

} // namespace NodeLook
