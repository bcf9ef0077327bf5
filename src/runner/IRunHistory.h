#pragma once
#include <QString>

// The run history of the window that started a statement (the SQL editor's
// history pane), for what happens to a result after its run has ended: a
// result window whose cursor dies says so there. Found on the runner's Caller.
class IRunHistory
{
public:
    virtual ~IRunHistory() = default;
    // One error row: the step that failed and what the provider said.
    virtual void noteResultError(const QString &operation, const QString &description) = 0;
};
