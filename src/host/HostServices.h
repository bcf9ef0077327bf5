#pragma once

// Hooks the host services into the shell: the program's one job log object and
// the frame's job log viewer command.
namespace HostServices {

// Call once at start-up, before the first connect.
void registerWithShell();
// Opens a new job log viewer as a child of the frame (the frame checks availability).
void openJobLogViewer();

} // namespace HostServices
