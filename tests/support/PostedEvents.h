#pragma once
#include <QCoreApplication>

// What a change has posted (a layout, a resize, a show, a deferred paint),
// handled before the test looks at the widgets or takes their picture: the
// events it waits for, never a time, which a busy machine would stretch past.
inline void handlePostedEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}
