#pragma once
#include <ombRuntime/AdoRecordset.h>

// The export wizard as an export run hands its result over: a new wizard is
// given the open recordset and shown, and owns itself from then on. Without a
// registered wizard the export run ends after opening the result.
class IExportWizard
{
public:
    virtual ~IExportWizard() = default;
    virtual void SetupExport(const AdoRecordsetPtr &rs) = 0;
    virtual void Show() = 0;
};
