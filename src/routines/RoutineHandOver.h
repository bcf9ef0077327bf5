#pragma once

#include <QString>

// Delivers a declaration wizard's statement to the routine editor: into its
// editor when that is empty or the user agrees to overwrite, onto the clipboard
// otherwise. The editor's code tab comes forward and the editor is shown.
class RoutineHandOver
{
public:
    static void deliver(const QString &statement);
};
