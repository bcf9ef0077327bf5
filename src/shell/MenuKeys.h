#pragma once
#include <QList>
#include <QObject>

class QAction;
class QKeyEvent;
class QMenu;
class QWidget;

// The keys a window's menus show, given to the window itself: each does what
// its menu item does while the focus is anywhere in the window (its text, a
// grid, a list, a box), whether or not the frame shows the window's menus, and
// in no other window. No control of the window takes such a key for itself
// first: a code editor's own Ctrl+A (select all), a grid's or a text box's own
// Ctrl+C, a combo box's own keys; where the menu item is disabled the key does
// nothing at all.
//
// Every window with menus calls install() once its menus are built; the frame
// calls it again for every child it adds (a second call adds what is new).
class MenuKeys : public QObject
{
    Q_OBJECT
public:
    // Gives window the keys of every item of menus, submenus included.
    static void install(QWidget *window, const QList<QMenu *> &menus);
    // The items whose keys window answers, in the order they were given.
    static QList<QAction *> keyedItems(const QWidget *window);
    // The window whose menu keys a widget holding the focus answers to: the
    // widget itself or the nearest of its parents that has menu keys, not
    // looking past a window of its own (a dialog); null when none.
    static QWidget *windowOf(QWidget *focus);
    // The item of window whose key the event is; null when it is none of them.
    static QAction *itemFor(const QWidget *window, const QKeyEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MenuKeys() = default;
};
