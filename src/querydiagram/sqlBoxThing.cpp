#include "sqlBoxThing.h"

#include "sqlTableAbstract.h"

qint32 sqlBoxThing::RightMost() const
{
    // A side the parser left without an operand has no box; the box's own edge stands for it.
    switch (BoxType) {
    case NestedBox:
        return LeftDescendant ? MaxLong(Right(), LeftDescendant->RightMost()) : Right();
    case JoinBox:
        return RightDescendant ? MaxLong(Right(), RightDescendant->RightMost()) : Right();
    default:
        return Right();
    }
}
