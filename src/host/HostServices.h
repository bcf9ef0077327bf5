#pragma once
#include <functional>

// Hooks the host services into the shell: the program's one job log object, the
// frame's job log viewer command, and what the program does when the job log
// cannot start.
namespace HostServices {

// Call once at start-up, before the first connect.
void registerWithShell();
// Opens a new job log viewer as a child of the frame (the frame checks availability).
void openJobLogViewer();

// What happens when the job log's local table is held by another running copy:
// by default the user is told, the connections are closed and the program ends.
// A handler that returns lets the error reach the connect, which reports it.
void setLockedTableHandler(std::function<void()> handler);

} // namespace HostServices
