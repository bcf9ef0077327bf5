#pragma once
#include <QString>

class frmDocument;

// The F4 quick pick as the SQL editor uses it: a pop-up listing the columns of
// the tables chosen for quick pick. The module that builds it registers the
// factory (Windows::registerFactory<IQuickPick>); without one, F4 inserts
// nothing.
class IQuickPick
{
public:
    virtual ~IQuickPick() = default;
    // Sets the pop-up up for the window at top and left (twips, frame
    // coordinates), shows it modeless, yields until it hides and unloads it.
    // Returns the picked text; empty when the user picked nothing. The pop-up
    // is gone when this returns.
    virtual QString Pick(frmDocument *window, int top, int left) = 0;
};
