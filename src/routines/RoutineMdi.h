#pragma once

class QWidget;

// Places the routine windows in the frame's MDI area, or on their own when the
// program runs without a frame (tests), and closes them either way.
class RoutineMdi
{
public:
    static void show(QWidget *window);
    static void bringForward(QWidget *window);
    static void close(QWidget *window);
};
