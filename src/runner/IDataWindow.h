#pragma once
#include <memory>

class QObject;
class SQLStmtRunner;

// What the statement runner needs of the result window it hands a row-returning
// result to. The window reads the runner's recordset and keeps the runner's row
// counters current; the two hold each other until the window closes (which must
// call SQLStmtRunner::releaseDataWindow() and then drop its runner) or the
// runner's Kill cuts the link from its side.
class IDataWindow
{
public:
    virtual ~IDataWindow() = default;
    // The back-reference myStmtRunner; an empty pointer drops it.
    virtual void setMyStmtRunner(const std::shared_ptr<SQLStmtRunner> &runner) = 0;
    virtual std::shared_ptr<SQLStmtRunner> myStmtRunner() const = 0;
    // Builds the grid from the runner's rs and reads the first batch, adding 1 to
    // the runner's mvarRC for every row read.
    virtual void SetupDW() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Closes the window for good (it may delete itself later).
    virtual void Unload() = 0;
    // The window as an object, so that the runner notices when it is destroyed.
    virtual QObject *qobject() = 0;
};
