#pragma once
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoRecordset.h>

#include <functional>
#include <memory>

class QObject;
class SQLStmtRunner;

// The parameter entry dialog as the runner drives it. The runner gives the
// dialog its handlers for the dialog's two ends before it shows it.
class IParameterDialog
{
public:
    virtual ~IParameterDialog() = default;
    // bound: the user bound the values (the bound-values recordset);
    // canceled: the user cancelled or closed the dialog.
    virtual void setHandlers(std::function<void(const AdoRecordsetPtr &rs)> bound, std::function<void()> canceled) = 0;
    // The runner the dialog serves; the dialog holds it while it is open.
    virtual void setCaller(const std::shared_ptr<SQLStmtRunner> &runner) = 0;
    virtual void ParmsSetup(const AdoCommandPtr &cmd) = 0;
    // Shows the dialog modeless (as an MDI child when the frame exists).
    virtual void Show() = 0;
    virtual QObject *qobject() = 0;
};
