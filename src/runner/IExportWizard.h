#pragma once
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoRecordset.h>

// The export wizard as an export run hands its statement over: a new wizard is
// given the open recordset of a query, or the command of a procedure call
// (with its values bound), and shown, and owns itself from then on. Without a
// registered wizard the export run ends there.
class IExportWizard
{
public:
    virtual ~IExportWizard() = default;
    virtual void SetupExport(const AdoRecordsetPtr &rs) = 0;
    // A procedure may change data each time it runs: the wizard calls it only
    // when the user exports (or asks for its result's columns), having asked
    // first, and after the target has been checked.
    virtual void SetupCall(const AdoCommandPtr &command) = 0;
    virtual void Show() = 0;
};
