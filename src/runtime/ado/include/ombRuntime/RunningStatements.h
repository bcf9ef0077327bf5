#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <chrono>

// The ODBC statements that are inside a call which may last (an execute, a
// fetch), so that another thread can cancel them: a statement runs on the
// window's thread (or a fetch thread it waits for), which sees nothing else
// until the call returns. ODBC allows SQLCancel on a statement from another
// thread while it executes.
namespace RunningStatements {

// Marks the statement handle as running for the guard's life. A handle is freed
// only after its guard is gone, and no cancel reaches a handle without one.
class OMB_RUNTIME_EXPORT Guard
{
public:
    explicit Guard(void *statement);
    ~Guard();
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;

private:
    void *m_statement;
};

// From now until stopCancelling, no statement is to run on: for a thread that
// ends the program while its windows' thread may be inside a statement.
OMB_RUNTIME_EXPORT void beginCancelling();
// Cancels every running statement, and each one that starts, again every
// quarter second while it runs (a cancel that comes just before a call begins
// may be lost), and returns once stopCancelling has been called; at once when
// it has been since beginCancelling.
OMB_RUNTIME_EXPORT void cancelWhileCancelling();
// Statements run again, as the program's last steps need.
OMB_RUNTIME_EXPORT void stopCancelling();

// Waits until some statement runs; false when none did within the time.
OMB_RUNTIME_EXPORT bool waitUntilRunning(std::chrono::milliseconds limit);

} // namespace RunningStatements
