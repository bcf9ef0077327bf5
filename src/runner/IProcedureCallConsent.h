#pragma once
#include <QString>

// The user's leave to call a procedure. A procedure may change data each time
// it runs, so nothing calls one that the user has not asked to run (to learn
// the columns of its result for a window, or to export its rows) before the
// user agrees. A service of the runner's windows module; where none is
// registered nobody can agree, and the procedure is not called.
class IProcedureCallConsent
{
public:
    virtual ~IProcedureCallConsent() = default;
    // why: what the call is for, in a sentence or two ("The cross-tab lists
    // the columns of the procedure's result, which only a call of it tells.").
    // True when the user agrees to call `statement` now.
    virtual bool allowCall(const QString &statement, const QString &why) = 0;
};
