#include "FCClass1.h"

#include "FlowChart.h"
#include "FlowLink.h"
#include "FlowNode.h"

#include <QPalette>

#include <cmath>

namespace {

template <typename T> bool ContainsObject(const QList<T *> &list, const T *object)
{
    return list.contains(object);
}

// The members of from, in its order, that are not in other (by identity).
template <typename T> QList<T *> without(const QList<T *> &from, const QList<T *> &other)
{
    QList<T *> out;
    for (T *t : from)
        if (!ContainsObject(other, t))
            out << t;
    return out;
}

template <typename T> QList<T *> alive(const QList<QPointer<T>> &list)
{
    QList<T *> out;
    for (const auto &p : list)
        if (p)
            out << p.data();
    return out;
}

// VB's CLng: to the nearest integer, halves to even.
qint32 clng(double v)
{
    return qint32(std::nearbyint(v));
}

} // namespace

FCClass1::FCClass1(QObject *parent)
    : QObject(parent)
{
}

FCClass1::~FCClass1()
{
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
}

qint32 FCClass1::LastUserAction() const
{
    return m_fc ? m_fc->lastUserAction() : 0;
}

void FCClass1::GetNodeCenter(const FlowNode *node, qint32 &x, qint32 &y) const
{
    x = clng(node->left() + clng(node->width()) / 2);
    y = clng(node->top() + clng(node->height()) / 2);
}

QString FCClass1::nextKey()
{
    // A second wrapper over the same control counts on its own; it skips the keys taken.
    QString key = QStringLiteral("k%1").arg(m_keyCounter);
    while (m_fc && m_fc->keyInUse(key))
        key = QStringLiteral("k%1").arg(++m_keyCounter);
    return key;
}

FlowNode *FCClass1::NewNode(double left, double top, double width, double height, const QString &key)
{
    FlowNode *n = m_fc->addNode(left, top, width, height);
    ++m_keyCounter;
    try {
        n->setKey(key.isEmpty() ? nextKey() : key);
    } catch (...) {
        m_fc->removeNode(n);
        throw;
    }
    return n;
}

FlowLink *FCClass1::NewLink(FlowNode *FromNode, FlowNode *ToNode, const QVariant &key, bool Pretty, const QString &)
{
    if (!FromNode)
        return nullptr;
    FlowLink *l = FromNode->addLink(ToNode);
    if (!l)
        return nullptr;
    ++m_keyCounter;
    const QString given = key.toString();
    try {
        l->setKey(given.isEmpty() ? nextKey() : given);
    } catch (...) {
        m_fc->removeLink(l);
        throw;
    }
    if (Pretty)
        l->setLineStyle(FlowLink::RightAngle);
    return l;
}

QList<FlowLink *> FCClass1::DeSelectedLinks() const
{
    return without(alive(m_prevSelLinks), m_fc ? m_fc->selectedLinks() : QList<FlowLink *>());
}

QList<FlowLink *> FCClass1::NewlySelectedLinks() const
{
    return without(m_fc ? m_fc->selectedLinks() : QList<FlowLink *>(), alive(m_prevSelLinks));
}

QList<FlowNode *> FCClass1::NewlySelectedNodes() const
{
    return without(m_fc ? m_fc->selectedNodes() : QList<FlowNode *>(), alive(m_prevSelNodes));
}

QList<FlowNode *> FCClass1::DeSelectedNodes() const
{
    return without(alive(m_prevSelNodes), m_fc ? m_fc->selectedNodes() : QList<FlowNode *>());
}

void FCClass1::recordSelection()
{
    m_prevSelNodes.clear();
    m_prevSelLinks.clear();
    if (!m_fc)
        return;
    for (FlowNode *n : m_fc->selectedNodes())
        m_prevSelNodes << n;
    for (FlowLink *l : m_fc->selectedLinks())
        m_prevSelLinks << l;
}

void FCClass1::Setup(FlowChart *control)
{
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_fc = control;
    if (control) {
        control->setBackColor(control->palette().color(QPalette::Window));
        QFont f = control->chartFont();
        f.setFamily(QStringLiteral("Arial"));
        control->setChartFont(f);
        m_connections << connect(control, &FlowChart::clicked, this, [this] {
            CheckSelChange();
            emit Click();
        });
        m_connections << connect(control, &FlowChart::mouseDown, this, [this](int b, int s, double x, double y) {
            CheckSelChange();
            emit MouseDown(qint16(b), qint16(s), float(x), float(y));
        });
        m_connections << connect(control, &FlowChart::mouseUp, this, [this](int b, int s, double x, double y) {
            CheckSelChange();
            emit MouseUp(qint16(b), qint16(s), float(x), float(y));
        });
        m_connections << connect(control, &FlowChart::mouseMove, this,
            [this](int b, int s, double x, double y) { emit MouseMove(qint16(b), qint16(s), float(x), float(y)); });
    }
    recordSelection();
}

void FCClass1::CheckSelChange()
{
    if (!m_fc)
        return;
    const bool changed = m_fc->isChanged();
    m_fc->clearChanged();
    const bool differs = !NewlySelectedNodes().isEmpty() || !DeSelectedNodes().isEmpty()
        || !NewlySelectedLinks().isEmpty() || !DeSelectedLinks().isEmpty();
    if (differs || changed)
        emit SelChange();
    recordSelection();
}
