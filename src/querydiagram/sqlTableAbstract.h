#pragma once
#include <QString>

#include <memory>
#include <vector>

class sqlTableAbstract;
using sqlTableAbstractPtr = std::shared_ptr<sqlTableAbstract>;

// One element of a statement's FROM clause: a table, a join of two elements or a
// nested table expression. The plain class answers 0, the empty text or nothing to
// every member. Trees are built once by the statement parser and never changed.
//
// A statement may nest tens of thousands of elements (a long join chain, deeply
// nested queries), so nothing here walks a tree by recursion: the measures loop
// over an explicit stack and a tree is released one element at a time.
class sqlTableAbstract : public std::enable_shared_from_this<sqlTableAbstract>
{
public:
    sqlTableAbstract() = default;
    sqlTableAbstract(const sqlTableAbstract &) = delete;
    sqlTableAbstract &operator=(const sqlTableAbstract &) = delete;
    virtual ~sqlTableAbstract();

    // Height of the element's subtree; a table counts 1.
    virtual qint32 Depth() const { return 0; }
    virtual QString JoinText() const { return QString(); }
    virtual qint32 JoinType() const { return 0; }
    // The operand at the 1-based index; nothing outside the element's operands.
    virtual sqlTableAbstractPtr Joinees(qint32 vIndex) const;
    virtual QString CorrelationName() const { return QString(); }
    virtual QString Name() const { return QString(); }
    virtual qint32 NJoinees() const { return 0; }

protected:
    // The height of the tree under the element, without recursion.
    static qint32 heightOf(const sqlTableAbstract &element);
    // Moves the element's operands out to the list (joins and nested table expressions).
    virtual void detachOperands(std::vector<sqlTableAbstractPtr> &) { }
    // Releases the operands one element at a time, so that a deep tree cannot exhaust
    // the stack; for the destructors of the classes with operands.
    void releaseOperands();
};

// The larger of two values, the first when they are equal.
inline qint32 MaxLong(qint32 a, qint32 b)
{
    return b > a ? b : a;
}
