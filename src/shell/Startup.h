#pragma once
#include <QStringList>

#include <functional>

class QObject;

// The start-up procedure: from nothing to a logged-on frame with one empty SQL
// editor. The program's own modules plug in what the shell cannot know.
struct StartupHooks
{
    // Creates the editor assist (reads the editor files); throws on failure.
    std::function<void()> createEditorAssist;
};

namespace Ombrix40MainMod {
// The shell's part of start-up: the shared commands it implements itself (help,
// about, the import item), the connection commands and the catalog's progress
// window. The program's main calls it first, then each other module's own
// registration, then Main.
void registerShell(QObject *owner = nullptr);
// Runs start-up and the event loop; returns the program's exit code.
int Main(const QStringList &arguments, const StartupHooks &hooks);
} // namespace Ombrix40MainMod
