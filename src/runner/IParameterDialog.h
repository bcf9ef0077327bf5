#pragma once
#include "AdoCommand.h"

#include <memory>

class QObject;
class SQLStmtRunner;

// The parameter entry dialog as the runner drives it. The dialog reports through
// its events, which the factory that makes it connects to the runner's
// fbParms_ParamertsBound and fbParms_ParametersCanceled.
class IParameterDialog
{
public:
    virtual ~IParameterDialog() = default;
    // The runner the dialog serves; the dialog holds it while it is open.
    virtual void setCaller(const std::shared_ptr<SQLStmtRunner> &runner) = 0;
    virtual void ParmsSetup(const AdoCommandPtr &cmd) = 0;
    // Shows the dialog modeless (as an MDI child when the frame exists).
    virtual void Show() = 0;
    virtual QObject *qobject() = 0;
};
