#pragma once

class QObject;

namespace omb {
class ChartControl;
}

// The chart window "Graph!" as the windows that chart their cells use it. The
// window registry offers it in two ways:
//
// - Windows::service<IChartWindow>() is the program-wide shared chart window:
//   its calls reach the window it currently refers to, making a new one when it
//   refers to none (first use, that window closed, or the reference released).
//   Release() lets the window go: it stays open on its own and the next use of
//   the shared reference makes a new one. Without Release() the next user
//   fills the same window again while it is open.
// - Windows::create<IChartWindow>() makes a private chart window; Release()
//   changes nothing on it.
//
// The chart itself is filled through ChartFX1() (src/platform/chart).
class IChartWindow
{
public:
    virtual ~IChartWindow() = default;
    virtual omb::ChartControl *ChartFX1() = 0;
    virtual bool windowMaximized() = 0;
    // Places the window inside the frame's area, in twips.
    virtual void moveTo(int topTwips, int leftTwips) = 0;
    // Shows the window modelessly as a child of the frame.
    virtual void Show() = 0;
    virtual void Release() = 0;
    // The window itself, to notice when the user closes it.
    virtual QObject *qobject() = 0;
};
