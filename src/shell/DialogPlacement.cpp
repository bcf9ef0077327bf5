#include "DialogPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {
// Room a title bar takes beside its text: the window's picture and three keys.
constexpr int TitleBarExtra = 120;
} // namespace

DialogPlacement::DialogPlacement(QObject *parent)
    : QObject(parent)
{
}

void DialogPlacement::install()
{
    qApp->installEventFilter(this);
}

QRect DialogPlacement::placed(
    const QRect &current, const QSize &sizeHint, const QSize &minimumHint, const QRect &available)
{
    QSize size = current.size();
    if (sizeHint.isValid())
        size = size.expandedTo(sizeHint);
    if (minimumHint.isValid())
        size = size.expandedTo(minimumHint);
    size = size.boundedTo(available.size());
    QRect g(current.topLeft(), size);
    g.moveLeft(std::clamp(g.left(), available.left(), available.right() + 1 - g.width()));
    g.moveTop(std::clamp(g.top(), available.top(), available.bottom() + 1 - g.height()));
    return g;
}

void DialogPlacement::place(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The frame around the window (title bar, borders) counts as well, as far
    // as the window system has told it yet.
    const QRect frame = window->frameGeometry();
    const QMargins margins(window->geometry().left() - frame.left(), window->geometry().top() - frame.top(),
        frame.right() - window->geometry().right(), frame.bottom() - window->geometry().bottom());
    const QRect inner = available.marginsRemoved(margins);
    // The title is read in full too: its text, the picture and the title bar's keys.
    QSize hint = window->sizeHint();
    if (!window->windowTitle().isEmpty()) {
        const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
        hint.setWidth(std::max(hint.width(), metrics.horizontalAdvance(window->windowTitle()) + TitleBarExtra));
    }
    const QRect g = placed(window->geometry(), hint, window->minimumSizeHint(), inner);
    if (g.size() != window->size())
        window->resize(g.size());
    if (g.topLeft() != window->geometry().topLeft())
        window->move(g.topLeft() - QPoint(margins.left(), margins.top()));
}

bool DialogPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto *w = static_cast<QWidget *>(watched);
    if (!w->isWindow() || qobject_cast<QMainWindow *>(w) || qobject_cast<QMenu *>(w))
        return QObject::eventFilter(watched, event);
    const Qt::WindowType type = w->windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool)
        return QObject::eventFilter(watched, event);
    if (w->property("ombPlaced").toBool())
        return QObject::eventFilter(watched, event);
    w->setProperty("ombPlaced", true);
    place(w);
    return QObject::eventFilter(watched, event);
}
