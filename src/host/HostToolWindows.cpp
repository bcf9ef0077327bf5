#include "HostToolWindows.h"

#include "CodeHarvest.h"
#include "Ombrix40MainMod.h"
#include "frmMain.h"
#include "frmOvrDbf.h"
#include "frmQuery400List.h"
#include <ombRuntime/Commands.h>

#include <QMdiSubWindow>
#include <QPointer>

namespace HostToolWindows {

namespace {

// Shows the window in the frame (or on its own without one) with a fixed border.
template <typename W> W *showShared(QPointer<W> &instance, bool *created)
{
    *created = !instance;
    if (!instance)
        instance = new W;
    W *w = instance.data();
    frmMain *frame = Ombrix40MainMod::MainFrame;
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    if (!sub && frame) {
        sub = frame->addChild(w);
        if (sub) {
            sub->setWindowFlag(Qt::WindowMinimizeButtonHint, false);
            sub->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
            // Closing hides the shared window; its object and what it loaded stay.
            sub->setAttribute(Qt::WA_DeleteOnClose, false);
        }
    }
    if (sub) {
        sub->show();
        w->show();
        sub->raise();
        sub->activateWindow();
    } else {
        // Without a frame the window is on its own and goes when it is closed.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        w->raise();
    }
    return w;
}

} // namespace

CodeHarvest *showCodeHarvester()
{
    static QPointer<CodeHarvest> instance;
    bool created = false;
    return showShared(instance, &created);
}

frmOvrDbf *showOverrideDatabaseFile()
{
    static QPointer<frmOvrDbf> instance;
    bool created = false;
    frmOvrDbf *w = showShared(instance, &created);
    // Each showing starts from the catalog again.
    w->load();
    return w;
}

frmQuery400List *showQuery400List()
{
    static QPointer<frmQuery400List> instance;
    bool created = false;
    frmQuery400List *w = showShared(instance, &created);
    if (created)
        w->load();
    return w;
}

void registerWindows(QObject *owner)
{
    Commands::registerHandler(
        CommandId::ShowSourceRetriever, [] { showCodeHarvester(); }, owner);
    Commands::registerHandler(
        CommandId::ShowOverrideDatabaseFile, [] { showOverrideDatabaseFile(); }, owner);
    Commands::registerHandler(
        CommandId::ShowQuery400List, [] { showQuery400List(); }, owner);
}

} // namespace HostToolWindows
