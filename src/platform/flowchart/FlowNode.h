#pragma once
#include <QColor>
#include <QFont>
#include <QGraphicsObject>
#include <QImage>
#include <QList>
#include <QPointer>

#include <utility>

class FlowChart;
class FlowLink;

// A node of the flowchart control: a shape with text, colours, an optional
// picture, a key, a tag, a tooltip and an integer user value. Positions and
// sizes are twips, the scene's unit.
class FlowNode : public QGraphicsObject
{
    Q_OBJECT
public:
    // The first seven keep their numbers (diagram files store them); the rest
    // follow, so that every shape the node properties dialog offers is drawn.
    enum Shape {
        Rectangle = 0,
        RoundRect,
        Ellipse,
        Diamond,
        Hexagon,
        Document,
        Octagon,
        NorthTriangle,
        SouthTriangle,
        EastTriangle,
        WestTriangle,
        RectEdgeBump,
        RectEdgeEtched,
        RectEdgeRaised,
        RectEdgeSunken,
        TriangleRectangle,
        Pentagon,
        Data,
        PredefinedProcess,
        InternalStorage,
        MultiDocument,
        Termination,
        ManualInput,
        ManualOperation,
        OffPageConnection,
        Card,
        PunchedTape,
        SummingJunction,
        Or,
        Collate,
        Sort,
        StoredData,
        Delay,
        SequentialAccessStorage,
        MagneticDisk,
        DirectAccessStorage,
        Display,
        Transport,
        ProcessIso,
        LastShape = ProcessIso
    };
    Q_ENUM(Shape)

    FlowNode(FlowChart *chart, const QRectF &rect);
    ~FlowNode() override;

    FlowChart *chart() const { return m_chart; }

    QString key() const { return m_key; }
    // Throws std::invalid_argument when another node or link of the control has the key.
    void setKey(const QString &key);
    QString text() const { return m_text; }
    void setText(const QString &text);
    QString tag() const { return m_tag; }
    void setTag(const QString &tag) { m_tag = tag; }
    QString tooltip() const { return toolTip(); }
    void setTooltip(const QString &text) { setToolTip(text); }
    qint64 userData() const { return m_userData; }
    void setUserData(qint64 value) { m_userData = value; }

    double left() const { return pos().x(); }
    double top() const { return pos().y(); }
    double width() const { return m_size.width(); }
    double height() const { return m_size.height(); }
    void setLeft(double twips);
    void setTop(double twips);
    void setSize(double width, double height);
    QRectF sceneRectTwips() const { return QRectF(pos(), m_size); }

    Shape shape_() const { return m_shape; }
    void setShape(Shape shape);
    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor &c);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &c);
    QColor outlineColor() const { return m_outline; }
    void setOutlineColor(const QColor &c);
    Qt::PenStyle outlineStyle() const { return m_outlineStyle; }
    void setOutlineStyle(Qt::PenStyle style);
    // The font in points; drawn at that size at 100 % zoom.
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    int alignment() const { return m_alignment; }
    void setAlignment(int alignment);
    QImage picture() const { return m_picture; }
    void setPicture(const QImage &picture);
    // Where the text goes and the font it is drawn in (sizes in twips): the node's font,
    // made smaller when the text would not fit.
    QRectF textRect() const;
    QFont textFont() const;
    // Word wrap, or wrap anywhere when a word is wider than the node.
    int textFlags() const;
    // Where the drawn text lies, in scene twips; empty without text.
    QRectF textInkRect() const;

    // Links that leave this node, in the order they were added.
    QList<FlowLink *> outLinks() const;
    QList<FlowLink *> inLinks() const;
    // Adds a link from this node to the destination; nullptr for a destination of another control.
    FlowLink *addLink(FlowNode *destination);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void moved(FlowNode *node);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    friend class FlowLink;
    friend class FlowChart;
    QPainterPath outline() const;
    void changed();
    void rerouteLinks();
    std::pair<QFont, int> fitText() const;

    FlowChart *m_chart;
    QSizeF m_size;
    QString m_key;
    QString m_text;
    QString m_tag;
    qint64 m_userData = 0;
    Shape m_shape = Rectangle;
    QColor m_fill = Qt::white;
    QColor m_textColor = Qt::black;
    QColor m_outline = Qt::black;
    Qt::PenStyle m_outlineStyle = Qt::SolidLine;
    QFont m_font;
    int m_alignment = Qt::AlignCenter;
    QImage m_picture;
    QList<QPointer<FlowLink>> m_out;
    QList<QPointer<FlowLink>> m_in;
};
