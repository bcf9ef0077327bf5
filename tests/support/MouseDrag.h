#pragma once
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QWidget>

// Whether a user can reach the point of the widget with the mouse: no other
// window covers it.
inline bool mouseReaches(QWidget *widget, const QPoint &at)
{
    const QWidget *hit = QApplication::widgetAt(widget->mapToGlobal(at));
    return hit && (hit == widget || widget->isAncestorOf(hit));
}

struct MouseDragResult
{
    bool started = false;
    QString text;
    Qt::DropActions actions;
    bool dropAccepted = false;
};

// A drag made with mouse events on the source as a user makes it: the left
// button pressed with the modifiers held and the mouse moved past the drag
// distance. When that starts a drag, its data is dropped on the target at the
// point with the events a window system delivers (enter, move, drop): the
// offscreen platform that the tests run on carries no drag between windows
// itself, and ends the drag at once.
inline MouseDragResult mouseDrag(
    QWidget *source, const QPoint &from, Qt::KeyboardModifiers modifiers, QWidget *target, const QPoint &at)
{
    // A finished drag is deleted later; it must not pass for a new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto findDrag = [source]() -> QDrag * {
        for (QObject *o = source; o; o = o->parent())
            if (auto *d = o->findChild<QDrag *>(QString(), Qt::FindDirectChildrenOnly))
                return d;
        return nullptr;
    };
    const QPoint away = from + QPoint(QApplication::startDragDistance() * 3, 2);
    QTest::mousePress(source, Qt::LeftButton, modifiers, from);
    QTest::mouseMove(source, away);
    MouseDragResult result;
    QDrag *drag = findDrag();
    if (!drag) {
        QTest::mouseRelease(source, Qt::LeftButton, modifiers, away);
        QApplication::processEvents();
        return result;
    }
    result.started = true;
    result.actions = drag->supportedActions();
    QMimeData *mime = drag->mimeData();
    result.text = mime ? mime->text() : QString();
    if (mime) {
        QDragEnterEvent enter(at, result.actions, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (enter.isAccepted()) {
            QDragMoveEvent move(at, result.actions, mime, Qt::LeftButton, Qt::NoModifier);
            move.accept();
            QApplication::sendEvent(target, &move);
            if (move.isAccepted()) {
                QDropEvent drop(QPointF(at), result.actions, mime, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(target, &drop);
                result.dropAccepted = drop.isAccepted();
            }
        }
    }
    QApplication::processEvents();
    return result;
}
