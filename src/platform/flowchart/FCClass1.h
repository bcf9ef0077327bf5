#pragma once
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVariant>

class FlowChart;
class FlowLink;
class FlowNode;

// The thin layer between a diagram and its flowchart control: creates nodes and
// links with keys unique in the control (generated as "k" and the wrapper's
// counter when none is given), tells its holder when the selection changed, with
// the links and nodes newly selected and no longer selected, and passes the
// control's mouse and click events on.
class FCClass1 : public QObject
{
    Q_OBJECT
public:
    explicit FCClass1(QObject *parent = nullptr);
    ~FCClass1() override;

    FlowChart *Fc() const { return m_fc; }
    qint32 KeyCounter() const { return m_keyCounter; }
    // The control's code of the user's last action; 3 after the user moved nodes.
    qint32 LastUserAction() const;
    void GetNodeCenter(const FlowNode *node, qint32 &x, qint32 &y) const;
    // Twips. An empty key gets a generated one; a given key is used unchanged (and
    // the control refuses one that a node or link of it has already).
    FlowNode *NewNode(double left, double top, double width, double height, const QString &key = QString());
    // nullptr when the control gives no link; the counter then stays as it was.
    FlowLink *NewLink(FlowNode *FromNode, FlowNode *ToNode, const QVariant &key = QString(), bool Pretty = false,
        const QString &lText = QString());
    QList<FlowLink *> DeSelectedLinks() const;
    QList<FlowLink *> NewlySelectedLinks() const;
    QList<FlowNode *> NewlySelectedNodes() const;
    QList<FlowNode *> DeSelectedNodes() const;
    // Binds the wrapper to the control and reads its selection; the counter stays.
    void Setup(FlowChart *control);
    // Raises SelChange when the selected nodes or links differ from the last check
    // (by member, not by count) or the control's changed flag was set, then
    // records the selection and clears the flag.
    void CheckSelChange();

signals:
    void SelChange();
    void MouseDown(qint16 Button, qint16 Shift, float X, float Y);
    void MouseUp(qint16 Button, qint16 Shift, float X, float Y);
    void MouseMove(qint16 Button, qint16 Shift, float X, float Y);
    void Click();

private:
    QString nextKey();
    void recordSelection();

    QPointer<FlowChart> m_fc;
    QList<QPointer<FlowNode>> m_prevSelNodes;
    QList<QPointer<FlowLink>> m_prevSelLinks;
    qint32 m_keyCounter = 0;
    QList<QMetaObject::Connection> m_connections;
};
