#pragma once
#include <Printable.h>

#include <QGraphicsObject>
#include <QGraphicsView>
#include <QHash>
#include <QList>
#include <QPointer>

class FlowLink;
class FlowNode;
class QGraphicsScene;

// The flowchart control: nodes and links on a QGraphicsScene whose unit is the
// twip, shown at a zoom percentage per axis. The user selects nodes and links
// (singly, with Ctrl or with a rubber band) and drags nodes. Mouse positions are
// reported in twips of the unzoomed window; scrollX/scrollY give the diagram
// coordinate at the window's top left, so a point in the diagram is
// scroll + position * 100 / zoom.
class FlowChart : public QGraphicsView, public Printable
{
    Q_OBJECT
public:
    // The user's last action as lastUserAction() reports it.
    enum UserAction { NoAction = 0, Selected = 1, Clicked = 2, MovedNodes = 3 };

    explicit FlowChart(QWidget *parent = nullptr);
    ~FlowChart() override;

    FlowNode *addNode(double left, double top, double width, double height);
    QList<FlowNode *> nodes() const;
    QList<FlowLink *> links() const;
    FlowNode *node(const QString &key) const;
    // Removes the node with its links; false when no node has the key.
    bool removeNode(const QString &key);
    void removeNode(FlowNode *node);
    void removeLink(FlowLink *link);
    void clear();
    // The topmost node at a diagram point in twips.
    FlowNode *nodeAt(const QPointF &twips) const;
    // Whether a node or link of this control carries the key (never for the empty key).
    bool keyInUse(const QString &key) const;

    // In the order the user selected them.
    QList<FlowNode *> selectedNodes() const;
    QList<FlowLink *> selectedLinks() const;
    FlowNode *selectedNode() const;
    void deleteSelection();

    int lastUserAction() const { return m_lastAction; }
    bool isChanged() const { return m_changed; }
    void clearChanged() { m_changed = false; }
    void markChanged() { m_changed = true; }

    // While off, adding nodes and links draws nothing; turning it on refreshes once.
    void setRedraw(bool on);
    bool redraw() const { return m_redraw; }
    int xZoom() const { return m_xZoom; }
    int yZoom() const { return m_yZoom; }
    void setXZoom(int percent);
    void setYZoom(int percent);
    double scrollX() const;
    double scrollY() const;
    void setScroll(double xTwips, double yTwips);
    QColor backColor() const;
    void setBackColor(const QColor &c);
    QFont chartFont() const { return m_font; }
    // The font new nodes take.
    void setChartFont(const QFont &font) { m_font = font; }

    // The diagram in our own file format; false with errorString() on failure.
    bool save(const QString &path);
    bool load(const QString &path);
    QString errorString() const { return m_error; }

    // The whole diagram, unzoomed, with the node texts searchable.
    void renderInto(PrintDoc &doc) override;
    // The diagram's extent in twips.
    QRectF diagramRect() const;

signals:
    void selectionChanged();
    void clicked();
    void mouseDown(int button, int shift, double x, double y);
    void mouseUp(int button, int shift, double x, double y);
    void mouseMove(int button, int shift, double x, double y);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    friend class FlowNode;
    friend class FlowLink;
    void applyZoom();
    void fitSceneRect();
    void trackSelection();
    void nodeMoved();
    // Keeps the key index: the item now under newKey and no longer under oldKey.
    void indexKey(const QString &oldKey, const QString &newKey, QGraphicsObject *item);
    QPointF twipsOf(const QPoint &viewportPos) const;
    static int buttonCode(Qt::MouseButtons buttons);
    static int shiftCode(Qt::KeyboardModifiers modifiers);

    QGraphicsScene *m_scene;
    int m_lastAction = NoAction;
    bool m_changed = false;
    bool m_redraw = true;
    bool m_pressMoved = false;
    // Set while the control ends and its scene deletes the items.
    bool m_ending = false;
    int m_xZoom = 100;
    int m_yZoom = 100;
    QFont m_font;
    QList<QGraphicsItem *> m_selectionOrder;
    QString m_error;
    // Nodes and links by key, so that key checks and lookups stay cheap in large diagrams.
    QHash<QString, QPointer<QGraphicsObject>> m_keyIndex;
};
