#include "RunnerWindows.h"

#include "RunnerHooks.h"
#include "SQLStmtRunner.h"
#include "fBindParms.h"
#include "frmProcedureResults.h"

namespace RunnerWindows {

IParameterDialog *makeParameterDialog(SQLStmtRunner *runner)
{
    auto *dlg = new fBindParms;
    QObject::connect(dlg, &fBindParms::ParamertsBound, runner, &SQLStmtRunner::fbParms_ParamertsBound);
    QObject::connect(dlg, &fBindParms::ParametersCanceled, runner, &SQLStmtRunner::fbParms_ParametersCanceled);
    return dlg;
}

IProcedureStatus *makeProcedureStatus()
{
    return new frmProcedureResults;
}

void registerWithRunner()
{
    RunnerHooks::parameterDialogFactory = makeParameterDialog;
    RunnerHooks::procedureStatusFactory = makeProcedureStatus;
}

} // namespace RunnerWindows
