#pragma once
#include "AdoCommand.h"
#include "AdoRecordset.h"

#include <QString>
#include <QStringList>

#include <functional>

class IBrowse3dSetup;
class IDataWindow;
class IParameterDialog;
class IProcedureStatus;
class SQLStmtRunner;

// The windows of a run live in modules built on top of the runner; they register
// here how the runner makes them (the runner's own dialog and status window
// through RunnerWindows::registerWithRunner). A hook left empty makes the runner
// skip that window (the result window, the procedure status) or fail the run with
// a StatementError (the parameter dialog, the cross-tab setup).
struct RunnerHooks
{
    // A new result window (not yet shown); the runner sets its myStmtRunner.
    static inline std::function<IDataWindow *()> dataWindowFactory;
    // A new parameter dialog whose events reach the runner's fbParms_ handlers.
    static inline std::function<IParameterDialog *(SQLStmtRunner *runner)> parameterDialogFactory;
    // A new procedure run status window (not yet shown).
    static inline std::function<IProcedureStatus *()> procedureStatusFactory;
    // Shows a new export wizard and gives it the open recordset.
    static inline std::function<void(const AdoRecordsetPtr &rs)> exportWizard;
    // A new cross-tab setup dialog (not yet set up or shown).
    static inline std::function<IBrowse3dSetup *()> browseSetupFactory;
    // Opens a new cross-tab window that reads rs to its end with the chosen axes.
    static inline std::function<void(const AdoRecordsetPtr &rs, int browseType, const QString &x, const QString &y,
        const QString &z, const QStringList &aggregates)>
        crossTabWindow;
    // Shows a new page wizard set up with the command (and its bound values) and the open recordset.
    static inline std::function<void(const AdoCommandPtr &cmd, const AdoRecordsetPtr &rs)> pageWizard;
    // Refreshes the host job log mirror (while the job log viewer is open).
    static inline std::function<void(const QString &user, const QString &name, const QString &number)> jobLogRefresh;
};
