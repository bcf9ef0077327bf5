#pragma once
#include <functional>
#include <memory>

class QObject;
class QWidget;
class ombGridReport;
namespace omb {
class FlexGrid;
}

// The grid designer a result window opens on itself ("ViewReport"): it edits
// the window's live report in place, calls configured once it has written all
// its settings into that report (the window then lays the report on again) and
// dying whenever it goes (after Configure, on Cancel or close, or because the
// window went). A new designer per use; it owns itself once shown. Without a
// registered designer the command is disabled.
class IGridDesigner
{
public:
    virtual ~IGridDesigner() = default;
    virtual void Setup(QWidget *callingWindow, const std::shared_ptr<ombGridReport> &report, omb::FlexGrid &grid,
        std::function<void()> configured, std::function<void()> dying)
        = 0;
    virtual void Show() = 0;
    virtual QObject *qobject() = 0;
};
