#include "MenuKeys.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace {

QHash<const QWidget *, QList<QPointer<QAction>>> &registry()
{
    static QHash<const QWidget *, QList<QPointer<QAction>>> windows;
    return windows;
}

void collect(QMenu *menu, QList<QAction *> *out)
{
    if (!menu)
        return;
    for (QAction *a : menu->actions()) {
        if (a->menu())
            collect(a->menu(), out);
        else if (!a->shortcuts().isEmpty())
            out->append(a);
    }
}

// The key as a menu shows it: a keypad key or a keyboard group is the same key.
QKeyCombination pressed(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    return QKeyCombination(modifiers, Qt::Key(event->key()));
}

} // namespace

void MenuKeys::install(QWidget *window, const QList<QMenu *> &menus)
{
    if (!window)
        return;
    static MenuKeys *filter = nullptr;
    if (!filter) {
        filter = new MenuKeys;
        filter->setParent(qApp);
        qApp->installEventFilter(filter);
    }
    QList<QAction *> items;
    for (QMenu *menu : menus)
        collect(menu, &items);
    const bool known = registry().contains(window);
    QList<QPointer<QAction>> &given = registry()[window];
    if (!known)
        QObject::connect(window, &QObject::destroyed, filter, [window] { registry().remove(window); });
    for (QAction *a : items) {
        // As a shortcut of the menu alone the key would act only where the frame's
        // menu bar has the focus; as the window's own, with its children, it acts
        // in this window and, with several windows open, only in the one in use.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        if (!window->actions().contains(a))
            window->addAction(a);
        if (!given.contains(a))
            given.append(a);
    }
}

QList<QAction *> MenuKeys::keyedItems(const QWidget *window)
{
    QList<QAction *> out;
    for (const QPointer<QAction> &a : registry().value(window))
        if (a)
            out.append(a);
    return out;
}

QWidget *MenuKeys::windowOf(QWidget *focus)
{
    // The same widgets a shortcut of the window reaches: its children and their
    // pop-ups (a combo box's list), not a dialog it opened.
    for (QWidget *w = focus; w; w = w->parentWidget()) {
        if (registry().contains(w))
            return w;
        const Qt::WindowType type = w->windowType();
        if (type != Qt::Widget && type != Qt::Popup && type != Qt::SubWindow)
            return nullptr;
    }
    return nullptr;
}

QAction *MenuKeys::itemFor(const QWidget *window, const QKeyEvent *event)
{
    const QKeyCombination key = pressed(event);
    for (QAction *a : keyedItems(window)) {
        for (const QKeySequence &shortcut : a->shortcuts())
            if (shortcut.count() == 1 && shortcut[0] == key)
                return a;
    }
    return nullptr;
}

bool MenuKeys::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !watched->isWidgetType())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const QWidget *window = windowOf(static_cast<QWidget *>(watched));
    QAction *item = window ? itemFor(window, key) : nullptr;
    if (!item)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Refused to every control on the way up: the window's shortcut acts.
        key->ignore();
        return true;
    }
    // A key press gets here only when no shortcut took it: its item is disabled,
    // and the key does nothing rather than what the control would do with it; or
    // the shortcut did not see the window as the one in use (a key sent to a
    // window that is not the active one), and the item runs as the menu runs it.
    key->accept();
    if (item->isEnabled())
        item->trigger();
    return true;
}
