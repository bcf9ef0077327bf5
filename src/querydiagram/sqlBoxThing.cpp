#include "sqlBoxThing.h"

#include "sqlTableAbstract.h"

#include <vector>

sqlBoxThing::~sqlBoxThing()
{
    // Moved in one by one: a list initialiser would copy, and its temporaries would
    // release the boxes recursively after the loop.
    std::vector<sqlBoxThingPtr> pending;
    pending.push_back(std::move(LeftDescendant));
    pending.push_back(std::move(RightDescendant));
    while (!pending.empty()) {
        sqlBoxThingPtr box = std::move(pending.back());
        pending.pop_back();
        if (box && box.use_count() == 1) {
            pending.push_back(std::move(box->LeftDescendant));
            pending.push_back(std::move(box->RightDescendant));
        }
    }
}

qint32 sqlBoxThing::RightMost() const
{
    // Down the chain of right operands (of a nested box, its inner tree). A side the
    // parser left without an operand has no box; the box's own edge stands for it.
    qint32 rightMost = Right();
    for (const sqlBoxThing *box = this; box;) {
        rightMost = MaxLong(rightMost, box->Right());
        switch (box->BoxType) {
        case NestedBox:
            box = box->LeftDescendant.get();
            break;
        case JoinBox:
            box = box->RightDescendant.get();
            break;
        default:
            box = nullptr;
            break;
        }
    }
    return rightMost;
}
