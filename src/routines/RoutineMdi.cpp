/*
 * Shows, raises and closes routine windows, either as a QMdiSubWindow of the main frame or as a
 * top-level window when there is no frame. bringForward and close find the sub-window as the
 * widget's parent, so they handle either placement.
 */
#include "RoutineMdi.h"

#include "Ombrix40MainMod.h"
#include "frmMain.h"

#include <QMdiArea>
#include <QMdiSubWindow>

void RoutineMdi::show(QWidget *window)
{
    if (Ombrix40MainMod::MainFrame) {
        QMdiSubWindow *sub = Ombrix40MainMod::MainFrame->addChild(window);
        sub->setWindowTitle(window->windowTitle());
        sub->show();
        window->show();
    } else {
        // A top-level window is deleted when it is closed, which also clears any QPointer slot
        // that showOne holds for it.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    }
}

void RoutineMdi::bringForward(QWidget *window)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget())) {
        if (sub->isHidden())
            sub->show();
        if (QMdiArea *area = sub->mdiArea())
            area->setActiveSubWindow(sub);
    } else {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

void RoutineMdi::close(QWidget *window)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        sub->close();
    else
        window->close();
}
