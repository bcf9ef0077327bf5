#pragma once

#include <QPointer>

class QWidget;

// Places the routine windows in the frame's MDI area, or on their own when the
// program runs without a frame (tests), and closes them either way.
class RoutineMdi
{
public:
    static void show(QWidget *window);
    static void bringForward(QWidget *window);
    static void close(QWidget *window);
    // The one window of its kind: brought forward when it is open, else made and shown.
    template <typename Window> static Window *showOne(QPointer<Window> &slot)
    {
        if (slot) {
            bringForward(slot);
            return slot;
        }
        slot = new Window;
        show(slot);
        return slot;
    }
};
