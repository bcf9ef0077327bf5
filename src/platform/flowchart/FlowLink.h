#pragma once
#include <QColor>
#include <QGraphicsObject>
#include <QPointer>

#include "FlowNode.h"

class FlowChart;
class FlowLinkLabel;

// A link between two nodes of the flowchart control, drawn from the origin's edge
// to the destination's edge with an arrow head.
class FlowLink : public QGraphicsObject
{
    Q_OBJECT
public:
    // 0 a straight line, 1 a right-angled line through the middle, 2 a dashed straight line.
    enum LineStyle { Straight = 0, RightAngle = 1, Dashed = 2 };

    FlowLink(FlowNode *from, FlowNode *to);
    ~FlowLink() override;

    FlowNode *from() const { return m_from; }
    FlowNode *to() const { return m_to; }
    QString key() const { return m_key; }
    // Throws std::invalid_argument when another node or link of the control has the key.
    void setKey(const QString &key);
    QString text() const { return m_text; }
    void setText(const QString &text);
    QColor color() const { return m_color; }
    void setColor(const QColor &c);
    int lineStyle() const { return m_style; }
    void setLineStyle(int style);
    bool arrow() const { return m_arrow; }
    void setArrow(bool on);
    bool isHidden() const { return !isVisible(); }
    void setHidden(bool hidden) { setVisible(!hidden); }
    bool isSelectable() const { return flags() & ItemIsSelectable; }
    void setSelectable(bool on);
    // The points of the line in scene twips, first at the origin's edge.
    QList<QPointF> points() const;
    // Fixes where the link leaves its origin and enters its destination, as offsets
    // from each node's top left, each end leaving its side (0 top, 1 right, 2
    // bottom, 3 left) at a right angle for `stub` twips, never left of or above
    // coordinate 1; the ends move with their nodes. Unset, the link runs between
    // the nodes' edges.
    void setAnchors(const QPointF &fromOffset, int fromSide, const QPointF &toOffset, int toSide, double stub);
    void clearAnchors();
    bool anchored() const { return m_anchored; }
    QPointF fromOffset() const { return m_fromOffset; }
    int fromSide() const { return m_fromSide; }
    QPointF toOffset() const { return m_toOffset; }
    int toSide() const { return m_toSide; }
    double stub() const { return m_stub; }

    // Where the text stands, in scene twips: beside the line, clear of the nodes'
    // texts and of other links' texts where the drawing leaves room; empty without text.
    QRectF labelRect() const;

    void updatePath();
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    friend class FlowLinkLabel;
    void placeLabel();

    // The control the link was made in: while it ends, its scene deletes the link's text.
    QPointer<FlowChart> m_chart;
    QPointer<FlowNode> m_from;
    QPointer<FlowNode> m_to;
    QString m_key;
    QString m_text;
    QColor m_color = Qt::black;
    int m_style = Straight;
    bool m_arrow = true;
    QPainterPath m_path;
    QPolygonF m_head;
    bool m_anchored = false;
    QPointF m_fromOffset;
    QPointF m_toOffset;
    int m_fromSide = 0;
    int m_toSide = 0;
    double m_stub = 0;
    FlowLinkLabel *m_label = nullptr;
};
