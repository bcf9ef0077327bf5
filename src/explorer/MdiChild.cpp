/*
 * Shows or closes a window inside the main frame's MDI area, or as a top-level window when there
 * is no frame.
 */
#include "MdiChild.h"

#include "Ombrix40MainMod.h"
#include "frmMain.h"

#include <QMdiSubWindow>
#include <QWidget>

void MdiChild::show(QWidget *window)
{
    // A window already inside a sub-window is shown again there instead of being added twice.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget())) {
        sub->show();
        return;
    }
    if (Ombrix40MainMod::MainFrame) {
        QMdiSubWindow *sub = Ombrix40MainMod::MainFrame->addChild(window);
        sub->setWindowTitle(window->windowTitle());
        sub->show();
    } else {
        // As a top-level window it is deleted once closed.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    }
}

void MdiChild::close(QWidget *window)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        sub->close();
    else
        window->close();
}
