#pragma once
#include "ERTrace.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class FCClass1;
class FlowLink;
class FlowNode;
class TableBox;

// Draws the graph of one ERTrace on the flowchart control: a TableBox per node,
// laid out in columns by level, and a link per registered candidate between the
// boxes' frames (black for a foreign key, red for a primary-key match, green for
// an index match), each end at an anchor site of its box. It keeps the links on
// their boxes when the user moves boxes, colours the paired columns of a
// selected link, and adds tables dropped onto the diagram.
class ERTraceDrawing : public QObject
{
    Q_OBJECT
public:
    // Layout constants in twips.
    static constexpr double FirstColumnLeft = 200;
    static constexpr double ColumnTop = 1150;
    static constexpr double ColumnGap = 1300;
    static constexpr double DropGap = 300;

    ERTraceDrawing(ERTrace *trace, QObject *parent = nullptr);
    ~ERTraceDrawing() override;

    ERTrace *trace() const { return m_trace; }
    FCClass1 *FCO() const { return m_fco; }
    void setFCO(FCClass1 *fc);
    TableBox *box(const QString &qualName) const { return m_boxes.value(qualName); }
    // The table whose box holds the node (its frame, its header or one of its
    // rows); empty for a node of no box.
    QString tableOf(const FlowNode *node) const;
    bool HasMoved(const ERDnodePtr &node) const;

    void DrawColumnar(FCClass1 *fc);
    ERDnodePtr AddTable(const TableDefPtr &table, qint32 depth, bool &newNode, double x, double y, bool keyOnly);
    L2Coll<LinkCandidatePtr> DrawCrossMatch(const TableDefPtr &table, bool uniqueOnly, bool allLibs,
        const std::optional<QStringList> &cols, bool drawOnScreen);
    void UndrawColumns();
    void RedrawColumns();
    void DrawAllLinks();
    void UnDrawAllLinks();
    void DrawNewLinks(const ERDnodePtr &node);
    void DrawLink(const LinkCandidatePtr &candidate);
    FlowLink *GetAFLink(const LinkCandidatePtr &candidate) const;
    void UndrawLink(const LinkCandidatePtr &candidate);
    void RerouteLinks(const ERDnodePtr &node);
    void DrawOtherLinks(const TableDefPtr &table);
    void OtherLinks(const ERDnodePtr &from, const ERDnodePtr &to);

private:
    void onMouseUp();
    void onSelChange();
    void removeBox(const QString &qualName, bool fromControl);
    void colourLink(FlowLink *link, bool selected);

    QPointer<ERTrace> m_trace;
    QPointer<FCClass1> m_fco;
    QHash<QString, TableBox *> m_boxes;
    QList<QMetaObject::Connection> m_fcoConnections;
};
