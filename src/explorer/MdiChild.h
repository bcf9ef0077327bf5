#pragma once

class QWidget;

// How the explorer's windows live in the frame: a child of the frame's MDI
// area, or a window of its own when there is no frame (tests, tools). Either
// way the window goes when it is closed.
class MdiChild
{
public:
    static void show(QWidget *window);
    static void close(QWidget *window);
};
