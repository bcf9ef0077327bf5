#include "GridReportWindows.h"

#include "IGridOutputConfigure.h"
#include "Ombrix40MainMod.h"
#include "frmGridDesigner.h"
#include "frmGridOutputConfigure.h"
#include "frmGridReportSave.h"
#include "frmGridReports.h"
#include "frmMain.h"
#include <ombRuntime/Commands.h>
#include <ombRuntime/Windows.h>

namespace {

// Every print starts from the dialog's initial values: a new dialog each time.
class GridOutputConfigure : public IGridOutputConfigure
{
public:
    Result configure(PrintPreview &preview, const QString &sqlText, const QString &caption) override
    {
        frmGridOutputConfigure dialog(Ombrix40MainMod::MainFrame);
        dialog.FormSetup(&preview, sqlText, false);
        if (!caption.isEmpty())
            dialog.setWindowTitle(caption);
        const int code = dialog.exec();
        return Result { .confirmed = code == QDialog::Accepted && !dialog.DCan(), .route = dialog.route() };
    }
};

} // namespace

namespace GridReportWindows {

void registerWindows(QObject *owner)
{
    Windows::registerFactory<IGridDesigner>([]() -> IGridDesigner * { return new frmGridDesigner; }, owner);
    // A window of the frame's own, kept in front of it.
    Windows::registerFactory<IGridReportSave>(
        []() -> IGridReportSave * { return new frmGridReportSave(Ombrix40MainMod::MainFrame); }, owner);
    Windows::registerService<IGridOutputConfigure>([] { return std::make_unique<GridOutputConfigure>(); }, owner);
    Commands::registerHandler(
        CommandId::OpenGridReports, [] { frmGridReports::OpenGridReports(); }, owner);
}

} // namespace GridReportWindows
