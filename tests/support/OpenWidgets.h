#pragma once
#include <QApplication>
#include <QList>
#include <QWidget>

// Every live widget of the type, wherever it is parented: windows a command
// opened on its own are found without knowing who owns them.
template <class T> QList<T *> openWindows()
{
    QList<T *> out;
    for (QWidget *w : QApplication::allWidgets())
        if (auto *t = qobject_cast<T *>(w))
            out << t;
    return out;
}

// Deletes every live widget of the type, so that no window outlives its test.
template <class T> void closeAll()
{
    for (T *w : openWindows<T>())
        delete w;
}
