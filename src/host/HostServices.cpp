#include "HostServices.h"

#include "Ombrix40MainMod.h"
#include "WYKJobLog.h"
#include "frmMain.h"
#include "myJobLog.h"

#include <QMdiSubWindow>

namespace HostServices {

void registerWithShell()
{
    Ombrix40MainMod::HostJobLogFactory = [] { return std::unique_ptr<IHostJobLog>(new WYKJobLog); };
    frmMain::setJobLogViewer(
        [] {
            IHostJobLog *log = Ombrix40MainMod::HostJobLog();
            return log && log->JobLogAvailable();
        },
        &openJobLogViewer);
}

void openJobLogViewer()
{
    auto *log = dynamic_cast<WYKJobLog *>(Ombrix40MainMod::HostJobLog());
    auto *viewer = new myJobLog;
    viewer->setMyJobLog(log);
    frmMain *frame = Ombrix40MainMod::MainFrame;
    viewer->Parent = frame;
    QMdiSubWindow *sub = frame ? frame->addChild(viewer) : nullptr;
    if (sub) {
        sub->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
        sub->show();
    } else {
        viewer->show();
    }
}

} // namespace HostServices
