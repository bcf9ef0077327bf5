#pragma once
#include <functional>

class QMdiSubWindow;
class QWidget;

// The cross-tab's windows as MDI children of the program's frame: each goes
// into the frame the first time it is placed or shown (without a frame it
// stays a window of its own).
namespace CrossTabMdi {

// The window's frame in the MDI area, or the window itself without one.
// `added` runs once, when the window has just gone into the MDI area.
QWidget *frameOf(QWidget *window, const std::function<void(QMdiSubWindow *)> &added = {});
void show(QWidget *window);
// Closes the window through its frame, as the user's close would.
void close(QWidget *window);

} // namespace CrossTabMdi
