#pragma once
#include <memory>

class AdoCommand;
class QObject;
class ResultCursor;
class SQLStmtRunner;

// What the statement runner needs of the result window it hands a row-returning
// result to. The runner gives the window the result's cursor, through which the
// window reads its rows (the runner's row counters are the cursor's), and the
// command that produced it. Window and runner hold each other until the window
// closes (which must call SQLStmtRunner::releaseDataWindow() and then drop its
// runner) or the runner's Kill cuts the link from its side.
class IDataWindow
{
public:
    virtual ~IDataWindow() = default;
    // The back-reference myStmtRunner; an empty pointer drops it.
    virtual void setMyStmtRunner(const std::shared_ptr<SQLStmtRunner> &runner) = 0;
    virtual std::shared_ptr<SQLStmtRunner> myStmtRunner() const = 0;
    // Builds the grid from the cursor's fields and reads the first batch
    // through it; the command stays with the window for its later commands.
    virtual void SetupDW(const std::shared_ptr<ResultCursor> &cursor, const std::shared_ptr<AdoCommand> &command) = 0;
    // Reads every remaining row of the result as Fetch Remaining Records does
    // (its progress, Cancel Fetch, the window answering meanwhile); returns
    // when the read has stopped.
    virtual void readRest() = 0;
    // The window shows result set `number` of a statement that returned several.
    virtual void setResultSetNumber(int number) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Closes the window for good (it may delete itself later).
    virtual void Unload() = 0;
    // The window as an object, so that the runner notices when it is destroyed.
    virtual QObject *qobject() = 0;
};
