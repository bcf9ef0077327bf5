#pragma once
#include <QIcon>
#include <QString>

#include <functional>

class frmDocument;

// The windows the SQL editor opens but does not own come from modules built on
// top of it; they register here how they are shown. A hook left empty leaves
// its menu item disabled (or, for the quick pick, inserts nothing).
struct frmDocumentHooks
{
    // The F4 quick pick: sets the pop-up up at top and left (twips, frame
    // coordinates), shows it modeless, yields until it hides and unloads it.
    // Returns the picked text; empty when the user picked nothing.
    static inline std::function<QString(frmDocument *window, int top, int left)> quickPick;
    // Shows the single quick-pick set-up window.
    static inline std::function<void()> showQuickPickSetup;
    // Shows the single "Override Database File" window.
    static inline std::function<void()> showOverrideDatabaseFile;
    // The frame's toolbar picture for a key; an empty icon shows the caption instead.
    static inline std::function<QIcon(const QString &key)> toolbarIcon;
};
