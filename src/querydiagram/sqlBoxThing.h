#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class sqlJoin;
class sqlNestedTE;
class sqlSimpleTable;
class sqlBoxThing;
using sqlBoxThingPtr = std::shared_ptr<sqlBoxThing>;

// The layout box of one FROM-clause element: where the diagram puts its nodes
// (twips) and what text they carry. Positions read through bLeft and bTop are
// the stored values plus a fixed margin.
class sqlBoxThing
{
public:
    enum Type { TableBox = 0, NestedBox = 1, JoinBox = 2 };

    sqlBoxThing() = default;
    // Releases the boxes below one at a time: a box tree may be tens of thousands deep.
    ~sqlBoxThing();
    sqlBoxThing(const sqlBoxThing &) = delete;
    sqlBoxThing &operator=(const sqlBoxThing &) = delete;

    qint32 Depth = 0;
    // The diagram node drawn for the box; the layout leaves it empty.
    QPointer<QObject> MyNode;
    QString JoinSym;
    qint32 FudgeHeight = 750;
    qint32 FudgeWidth = 1125;
    qint32 bHeight = 1100;
    qint32 bWidth = 1500;
    QString bName;
    QString CorrelationName;
    sqlBoxThingPtr LeftDescendant;
    sqlBoxThingPtr RightDescendant;
    bool IsSimple = true;
    std::shared_ptr<sqlJoin> MyJoin;
    std::shared_ptr<sqlSimpleTable> MyTable;
    std::shared_ptr<sqlNestedTE> MyNestedTe;
    qint32 BoxType = TableBox;

    qint32 bLeft() const { return m_left + m_margin; }
    void setbLeft(qint32 left) { m_left = left; }
    qint32 bTop() const { return m_top + m_margin; }
    void setbTop(qint32 top) { m_top = top; }
    qint32 Right() const { return bLeft() + bWidth; }
    // The right edge of the box and of everything to its right below it.
    qint32 RightMost() const;

private:
    qint32 m_left = 0;
    qint32 m_top = 0;
    qint32 m_margin = 200;
};
