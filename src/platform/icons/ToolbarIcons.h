#pragma once
#include <QIcon>
#include <QStringList>

class QAction;
class QToolBar;

// Every toolbar and window picture of the program, by key: the Breeze pictures
// compiled into the program (pictures/), so it looks the same on every desktop,
// and the program's own picture. One cache for the process: every window gets
// the same icon for a key, and each picture file is read once, when an icon of
// it is first drawn or measured, not when a window puts it on a button.
class ToolbarIcons
{
public:
    // The 48 keys of the frame's toolbar list, in list order.
    static const QStringList &keys();
    // Further keys for windows' own buttons ("First", "Back", "Next", "Last",
    // "Zoom", "PageWidth", "PDF", "Home", "Up", "Down", "Help", "About",
    // "Details").
    static const QStringList &extraKeys();
    // The picture of a key (without regard to case); a null icon for an unknown key.
    static QIcon icon(const QString &key);
    // The code list's pictures: 0 a function, anything else a block.
    static QIcon editorImage(int index);
    // The program's own picture, for the frame and every child window.
    static QIcon applicationIcon();
    // How many picture files this process has read so far.
    static int filesRead();

    // A toolbar key as the windows list them: the key names its picture and is
    // the action's object name; a separator may stand before it.
    struct Key
    {
        const char *key;
        const char *hover;
        bool separatorBefore;
    };
    // Adds the key to the bar with its picture and hover text.
    static QAction *addKey(QToolBar *bar, const Key &key);
};
