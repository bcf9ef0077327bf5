#pragma once
#include <QStringList>

#include <functional>

// The start-up procedure: from nothing to a logged-on frame with one empty SQL
// editor. The program's own modules plug in what the shell cannot know.
struct StartupHooks
{
    // Creates the editor assist (reads the editor files); throws on failure.
    std::function<void()> createEditorAssist;
    // Registers the windows of the other subsystems with the shared commands.
    std::function<void()> registerWindows;
};

namespace Ombrix40MainMod {
// Runs start-up and the event loop; returns the program's exit code.
int Main(const QStringList &arguments, const StartupHooks &hooks);
} // namespace Ombrix40MainMod
