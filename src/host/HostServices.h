#pragma once
#include <functional>

class QObject;

// The host module's part of start-up: the program's one job log object, the
// job log viewer's command, the job log refresh after a statement, and what
// the program does when the job log cannot start.
namespace HostServices {

// Registers the job log as a service (IHostJobLog), made at its first use;
// the job log viewer command (ShowJobLogViewer), available while the job log
// is; and the refresh the runner asks for (RefreshJobLog). Call once at
// start-up, before the first connect.
void registerServices(QObject *owner = nullptr);
// Opens a new job log viewer as a child of the frame.
void openJobLogViewer();

// What happens when the job log's local table is held by another running copy:
// by default the user is told, the connections are closed and the program ends.
// A handler that returns lets the error reach the connect, which reports it.
void setLockedTableHandler(std::function<void()> handler);

} // namespace HostServices
