#pragma once
#include <functional>

class ombQueryWizard;
class QWidget;

// The running query wizard as the frame holds it (frmMain.IQW). The wizard
// module registers the factory (Windows::registerFactory<IQueryWizardController>);
// the frame sets the model's program-wide values, its handlers, then starts it.
class IQueryWizardController
{
public:
    virtual ~IQueryWizardController() = default;
    virtual ombQueryWizard &QueryWizard() = 0;
    // finished: "&Generate SQL" (the wizard stays open); cancelled: a page was
    // closed, the wizard is over and the controller deletes itself afterwards.
    virtual void setHandlers(std::function<void()> finished, std::function<void()> cancelled) = 0;
    virtual void StartQW(QWidget *owner) = 0;
};
