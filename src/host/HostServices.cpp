/*
 * Sets up the host job log as a window-registry service made on demand, and registers the two job
 * log commands. Making the job log can fail because another running copy holds its local table. A
 * replaceable handler decides what happens then, by default ending the program, and the error is
 * rethrown if the handler returns. Help message failures of the job log are shown through the
 * error display.
 */
#include "HostServices.h"

#include "DatabaseConnection.h"
#include "ErrDisplay.h"
#include "Ombrix40MainMod.h"
#include "WYKJobLog.h"
#include "frmMain.h"
#include "myJobLog.h"
#include <ombRuntime/Commands.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/UserPrompt.h>
#include <ombRuntime/Windows.h>

#include <QApplication>
#include <QMdiSubWindow>

#include <cstdlib>

namespace HostServices {

namespace {

// Another copy of the program holds the job log table: it stays the only one.
void endProgramOnLockedTable()
{
    UserPrompt::current().ask({ .text = WYKJobLog::lockedTableMessage(), .title = QApplication::applicationName() });
    Ombrix40MainMod::CloseConnections();
    std::exit(0);
}

std::function<void()> &lockedTableHandler()
{
    // Built on first call; setLockedTableHandler replaces what it holds.
    static std::function<void()> handler = endProgramOnLockedTable;
    return handler;
}

std::unique_ptr<IHostJobLog> makeJobLog()
{
    std::unique_ptr<WYKJobLog> log;
    try {
        log = std::make_unique<WYKJobLog>();
    } catch (const OmbError &e) {
        if (e.number() == WYKJobLog::LockedTableError)
            lockedTableHandler()();
        // Every other error is rethrown, and so is the locked-table error when the handler
        // returns, so the caller still sees the failure.
        throw;
    }
    QObject::connect(log.get(), &WYKJobLog::HelpMessageFailed, [](const QString &operation, const QString &text) {
        ErrDisplay::ErrDisp(operation, text, QString(), QString());
    });
    return log;
}

} // namespace

void setLockedTableHandler(std::function<void()> handler)
{
    // An empty handler restores the default ending instead of leaving nothing to call.
    lockedTableHandler() = handler ? std::move(handler) : std::function<void()>(endProgramOnLockedTable);
}

void registerServices(QObject *owner)
{
    Windows::registerService<IHostJobLog>(makeJobLog, owner);
    // The condition does not make the job log: the connect does, and until then it is not available.
    Commands::registerHandler(CommandId::ShowJobLogViewer, &openJobLogViewer, owner, [] {
        const IHostJobLog *log = Windows::madeService<IHostJobLog>();
        return log && log->JobLogAvailable();
    });
    Commands::registerHandler(
        CommandId::RefreshJobLog,
        [] {
            const HostJob &job = Session::instance().job();
            if (IHostJobLog *log = Windows::service<IHostJobLog>())
                log->RJobLog(job.HostJobUser, job.HostJobName, job.HostJobNumber);
        },
        owner);
}

void openJobLogViewer()
{
    auto *log = dynamic_cast<WYKJobLog *>(Windows::service<IHostJobLog>());
    auto *viewer = new myJobLog;
    viewer->setMyJobLog(log);
    frmMain *frame = Ombrix40MainMod::MainFrame;
    viewer->Parent = frame;
    // Without a frame, or when the frame gives no sub-window, the viewer is shown as a top-level
    // window.
    QMdiSubWindow *sub = frame ? frame->addChild(viewer) : nullptr;
    if (sub) {
        sub->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
        sub->show();
    } else {
        viewer->show();
    }
}

} // namespace HostServices
