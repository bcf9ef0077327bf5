#pragma once
#include "sqlBoxThing.h"

// What a flowchart control does with a tree of layout boxes as the box drawing
// walks it: operands before the join that uses them, a nested table expression's
// own node made before its inner tree and finished after it.
class IBoxTreeControl
{
public:
    virtual ~IBoxTreeControl() = default;
    virtual void drawTable(const sqlBoxThingPtr &box) = 0;
    virtual void beginNested(const sqlBoxThingPtr &box) = 0;
    virtual void endNested(const sqlBoxThingPtr &box) = 0;
    virtual void drawJoin(const sqlBoxThingPtr &box) = 0;
};
