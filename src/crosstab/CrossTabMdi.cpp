/*
 * Puts cross-tab windows into the main MDI frame when one exists, and shows or closes them through
 * their sub-window.
 */
#include "CrossTabMdi.h"

#include "Ombrix40MainMod.h"
#include "frmMain.h"

#include <QMdiSubWindow>

namespace CrossTabMdi {

QWidget *frameOf(QWidget *window, const std::function<void(QMdiSubWindow *)> &added)
{
    // Only a window with no parent is added, so a window already in a sub-window is never added
    // twice.
    if (!window->parentWidget() && Ombrix40MainMod::MainFrame) {
        QMdiSubWindow *sub = Ombrix40MainMod::MainFrame->addChild(window);
        if (added)
            added(sub);
    }
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        return sub;
    return window;
}

void show(QWidget *window)
{
    QWidget *frame = frameOf(window);
    frame->show();
    window->show();
}

void close(QWidget *window)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        sub->close();
    else
        window->close();
}

} // namespace CrossTabMdi
