#pragma once
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoRecordset.h>

// The page wizard a page run hands its result over to: a new wizard is given
// the command (with its bound values) and the open recordset, shown, and owns
// itself from then on. Without a registered wizard the page run ends after
// opening the result.
class IPageWizard
{
public:
    virtual ~IPageWizard() = default;
    virtual void SetupPage(const AdoCommandPtr &cmd, const AdoRecordsetPtr &rs) = 0;
    virtual void Show() = 0;
};
