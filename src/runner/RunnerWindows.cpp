/*
 * Registers the runner module's own windows with the window registry under owner: each request for
 * a parameter dialog or status window makes a new fBindParms or frmProcedureResults, and the
 * consent service makes a ProcedureCallConsent.
 */
#include "RunnerWindows.h"

#include "ProcedureCallConsent.h"
#include "fBindParms.h"
#include "frmProcedureResults.h"
#include <ombRuntime/Windows.h>

namespace RunnerWindows {

void registerWindows(QObject *owner)
{
    Windows::registerFactory<IParameterDialog>([]() -> IParameterDialog * { return new fBindParms; }, owner);
    Windows::registerFactory<IProcedureStatus>([]() -> IProcedureStatus * { return new frmProcedureResults; }, owner);
    Windows::registerService<IProcedureCallConsent>(
        []() -> std::unique_ptr<IProcedureCallConsent> { return std::make_unique<ProcedureCallConsent>(); }, owner);
}

} // namespace RunnerWindows
