#include "FlowChart.h"

#include "FlowChartFile.h"
#include "FlowLink.h"
#include "FlowNode.h"

#include <PrintDoc.h>

#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPainter>
#include <QPicture>
#include <QScrollBar>

namespace {

// The scene's unit is the twip; at 100 % a screen pixel shows 15 of them.
constexpr double TwipsPerPixel = 15.0;

// The scene's items of one kind, in the order they were added.
template <typename T> QList<T *> itemsOf(const QGraphicsScene *scene)
{
    QList<T *> out;
    for (QGraphicsItem *i : scene->items(Qt::AscendingOrder))
        if (auto *t = dynamic_cast<T *>(i))
            out << t;
    return out;
}

} // namespace

FlowChart::FlowChart(QWidget *parent)
    : QGraphicsView(parent)
    , m_scene(new QGraphicsScene(this))
{
    m_font.setFamily(QStringLiteral("Arial"));
    m_font.setPointSize(8);
    setScene(m_scene);
    setDragMode(QGraphicsView::RubberBandDrag);
    setMouseTracking(true);
    setRubberBandSelectionMode(Qt::IntersectsItemShape);
    setRenderHint(QPainter::Antialiasing);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    setBackColor(palette().color(QPalette::Base));
    connect(m_scene, &QGraphicsScene::selectionChanged, this, [this] {
        trackSelection();
        emit selectionChanged();
    });
    applyZoom();
}

FlowChart::~FlowChart()
{
    // The scene goes first, while this control still stands: its items must not
    // report selection changes to a control that is half destroyed.
    disconnect(m_scene, nullptr, this, nullptr);
    // The scene deletes every item at once, from the front of its list. An item
    // deleted on its own while the scene still holds the others is first searched
    // for in that list (closing a large diagram grew with its square), and a list
    // of the items costs a sort by stacking order: the items see that the
    // control ends, and the links leave their texts to the scene.
    m_ending = true;
    setScene(nullptr);
    delete m_scene;
}

FlowNode *FlowChart::addNode(double left, double top, double width, double height)
{
    auto *n = new FlowNode(this, QRectF(left, top, width, height));
    m_scene->addItem(n);
    markChanged();
    if (m_redraw)
        fitSceneRect();
    return n;
}

QList<FlowNode *> FlowChart::nodes() const
{
    return itemsOf<FlowNode>(m_scene);
}

QList<FlowLink *> FlowChart::links() const
{
    return itemsOf<FlowLink>(m_scene);
}

FlowNode *FlowChart::node(const QString &key) const
{
    if (key.isEmpty())
        return nullptr;
    return qobject_cast<FlowNode *>(m_keyIndex.value(key).data());
}

bool FlowChart::keyInUse(const QString &key) const
{
    return !key.isEmpty() && !m_keyIndex.value(key).isNull();
}

void FlowChart::indexKey(const QString &oldKey, const QString &newKey, QGraphicsObject *item)
{
    if (!oldKey.isEmpty()) {
        const auto it = m_keyIndex.constFind(oldKey);
        if (it != m_keyIndex.constEnd() && (it->isNull() || it->data() == item))
            m_keyIndex.remove(oldKey);
    }
    if (!newKey.isEmpty())
        m_keyIndex.insert(newKey, item);
}

bool FlowChart::removeNode(const QString &key)
{
    FlowNode *n = node(key);
    if (!n)
        return false;
    removeNode(n);
    return true;
}

void FlowChart::removeNode(FlowNode *node)
{
    if (!node)
        return;
    const QList<FlowLink *> attached = node->outLinks() + node->inLinks();
    for (FlowLink *l : attached)
        removeLink(l);
    m_selectionOrder.removeAll(node);
    delete node;
    markChanged();
}

void FlowChart::removeLink(FlowLink *link)
{
    if (!link)
        return;
    m_selectionOrder.removeAll(link);
    delete link;
    markChanged();
}

void FlowChart::clear()
{
    const QList<FlowNode *> ns = nodes();
    for (FlowNode *n : ns)
        removeNode(n);
    m_selectionOrder.clear();
}

FlowNode *FlowChart::nodeAt(const QPointF &twips) const
{
    for (QGraphicsItem *i : m_scene->items(twips, Qt::IntersectsItemShape, Qt::DescendingOrder))
        if (auto *n = dynamic_cast<FlowNode *>(i))
            return n;
    return nullptr;
}

void FlowChart::trackSelection()
{
    const QList<QGraphicsItem *> now = m_scene->selectedItems();
    for (int i = m_selectionOrder.size() - 1; i >= 0; --i)
        if (!now.contains(m_selectionOrder[i]))
            m_selectionOrder.removeAt(i);
    for (QGraphicsItem *i : now)
        if (!m_selectionOrder.contains(i))
            m_selectionOrder << i;
}

QList<FlowNode *> FlowChart::selectedNodes() const
{
    QList<FlowNode *> out;
    for (QGraphicsItem *i : m_selectionOrder)
        if (auto *n = dynamic_cast<FlowNode *>(i); n && n->isSelected())
            out << n;
    return out;
}

QList<FlowLink *> FlowChart::selectedLinks() const
{
    QList<FlowLink *> out;
    for (QGraphicsItem *i : m_selectionOrder)
        if (auto *l = dynamic_cast<FlowLink *>(i); l && l->isSelected())
            out << l;
    return out;
}

FlowNode *FlowChart::selectedNode() const
{
    const QList<FlowNode *> s = selectedNodes();
    return s.isEmpty() ? nullptr : s.last();
}

void FlowChart::deleteSelection()
{
    const QList<FlowLink *> ls = selectedLinks();
    for (FlowLink *l : ls)
        removeLink(l);
    const QList<FlowNode *> ns = selectedNodes();
    for (FlowNode *n : ns)
        removeNode(n);
}

void FlowChart::nodeMoved()
{
    markChanged();
    if (!m_scene->mouseGrabberItem())
        return;
    m_pressMoved = true;
}

void FlowChart::setRedraw(bool on)
{
    if (m_redraw == on)
        return;
    m_redraw = on;
    viewport()->setUpdatesEnabled(on);
    // A whole diagram built at once goes into the scene unindexed; the index is
    // built once when drawing comes back.
    m_scene->setItemIndexMethod(on ? QGraphicsScene::BspTreeIndex : QGraphicsScene::NoIndex);
    if (on) {
        fitSceneRect();
        viewport()->update();
    }
}

void FlowChart::fitSceneRect()
{
    // From the origin to a margin beyond the last node, so that scrolling reaches every node.
    m_scene->setSceneRect(m_scene->itemsBoundingRect().adjusted(0, 0, 600, 600) | QRectF(0, 0, 1, 1));
}

void FlowChart::setXZoom(int percent)
{
    m_xZoom = qBound(1, percent, 1000);
    applyZoom();
}

void FlowChart::setYZoom(int percent)
{
    m_yZoom = qBound(1, percent, 1000);
    applyZoom();
}

void FlowChart::applyZoom()
{
    setTransform(QTransform::fromScale(m_xZoom / 100.0 / TwipsPerPixel, m_yZoom / 100.0 / TwipsPerPixel));
}

double FlowChart::scrollX() const
{
    return mapToScene(QPoint(0, 0)).x();
}

double FlowChart::scrollY() const
{
    return mapToScene(QPoint(0, 0)).y();
}

void FlowChart::setScroll(double xTwips, double yTwips)
{
    const QPointF delta = QPointF(xTwips, yTwips) - mapToScene(QPoint(0, 0));
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + int(delta.x() * m_xZoom / 100.0 / TwipsPerPixel));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + int(delta.y() * m_yZoom / 100.0 / TwipsPerPixel));
}

QColor FlowChart::backColor() const
{
    return m_scene->backgroundBrush().color();
}

void FlowChart::setBackColor(const QColor &c)
{
    m_scene->setBackgroundBrush(c);
}

QPointF FlowChart::twipsOf(const QPoint &viewportPos) const
{
    return QPointF(viewportPos) * TwipsPerPixel;
}

int FlowChart::buttonCode(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0)
        | (buttons & Qt::MiddleButton ? 4 : 0);
}

int FlowChart::shiftCode(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0)
        | (modifiers & Qt::AltModifier ? 4 : 0);
}

void FlowChart::mousePressEvent(QMouseEvent *event)
{
    m_pressMoved = false;
    // A right click opens menus; it leaves the selection as it is.
    if (event->button() != Qt::RightButton)
        QGraphicsView::mousePressEvent(event);
    const QPointF p = twipsOf(event->position().toPoint());
    emit mouseDown(buttonCode(event->button()), shiftCode(event->modifiers()), p.x(), p.y());
}

void FlowChart::mouseMoveEvent(QMouseEvent *event)
{
    QGraphicsView::mouseMoveEvent(event);
    const QPointF p = twipsOf(event->position().toPoint());
    emit mouseMove(buttonCode(event->buttons()), shiftCode(event->modifiers()), p.x(), p.y());
}

void FlowChart::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton)
        QGraphicsView::mouseReleaseEvent(event);
    if (m_pressMoved) {
        m_lastAction = MovedNodes;
        fitSceneRect();
    } else {
        m_lastAction = m_scene->selectedItems().isEmpty() ? Clicked : Selected;
    }
    const QPointF p = twipsOf(event->position().toPoint());
    emit mouseUp(buttonCode(event->button()), shiftCode(event->modifiers()), p.x(), p.y());
    if (!m_pressMoved)
        emit clicked();
    m_pressMoved = false;
}

bool FlowChart::save(const QString &path)
{
    QString error;
    if (!FlowChartFile::save(*this, path, &error)) {
        m_error = error;
        return false;
    }
    m_changed = false;
    return true;
}

bool FlowChart::load(const QString &path)
{
    QString error;
    if (!FlowChartFile::load(*this, path, &error)) {
        m_error = error;
        return false;
    }
    m_changed = false;
    return true;
}

QRectF FlowChart::diagramRect() const
{
    return m_scene->itemsBoundingRect();
}

void FlowChart::renderInto(PrintDoc &doc)
{
    const QRectF source = diagramRect();
    if (source.isEmpty())
        return;
    // The selection is the user's, not part of the printed diagram.
    const QList<QGraphicsItem *> selected = m_scene->selectedItems();
    const QList<QGraphicsItem *> order = m_selectionOrder;
    const QSignalBlocker block(m_scene);
    for (QGraphicsItem *i : selected)
        i->setSelected(false);
    QPicture picture;
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        m_scene->render(&painter, QRectF(QPointF(0, 0), source.size()), source, Qt::KeepAspectRatio);
    }
    for (QGraphicsItem *i : selected)
        i->setSelected(true);
    m_selectionOrder = order;
    const QRectF taken = doc.placePicture(picture, QRectF(QPointF(0, 0), source.size()), 1.0);
    if (taken.isEmpty())
        return;
    const double sx = taken.width() / source.width();
    const double sy = taken.height() / source.height();
    for (FlowNode *n : nodes()) {
        const QRectF r = n->sceneRectTwips();
        const QString text = QString(n->text()).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        if (!text.trimmed().isEmpty())
            doc.addFindText(text,
                QRectF(taken.left() + (r.left() - source.left()) * sx, taken.top() + (r.top() - source.top()) * sy,
                    r.width() * sx, r.height() * sy));
    }
}
