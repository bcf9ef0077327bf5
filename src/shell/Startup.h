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
// Runs start-up and the event loop; returns the program's exit code: 128 plus
// the signal's number when SIGINT or SIGTERM ended it (see endOnSignals).
int Main(const QStringList &arguments, const StartupHooks &hooks);
// From now on SIGINT (Ctrl+C in the terminal that started the program) and
// SIGTERM end the program as its own exit does, but without asking about
// unsaved work (nobody may be there to answer, as on a virtual display): the
// event loops end, the frame and its windows are deleted and the connections
// closed, while the display is still there. A statement running on the
// windows' thread is cancelled first, from a thread that takes the signals, so
// the program does not wait for it to end. Without this the signal would end
// the process where it stands. Needs the application object; once per process.
void endOnSignals();
} // namespace Ombrix40MainMod
