#pragma once
#include <QIcon>
#include <QStringList>

// The keyed toolbar pictures the frame lends to every window's toolbar, and the
// code-list pictures (0 a function, 1 a snippet) of the code editors.
class ToolbarIcons
{
public:
    // The 48 keys, in list order.
    static const QStringList &keys();
    // The picture of a key (without regard to case); a null icon for an unknown key.
    static QIcon icon(const QString &key);
    static QIcon editorImage(int index);
};
