#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <chrono>

// Ending the program while a statement runs or rows are read. A statement runs
// on the window's thread (or a fetch thread it waits for), which sees nothing
// else until the call returns, so the thread that takes the signal stops it
// from outside, in one of two ways, by what the driver allows beside a call in
// flight:
//
// - An execute (SQLExecute, SQLExecDirect, with the SQLPrepare before it), and
//   the first fetch of its result, are cancelled: SQLCancel from the signal's
//   thread while the call runs. The PostgreSQL driver then sends the server a
//   cancel request and touches nothing of the statement. The SQLite driver
//   interrupts the database (sqlite3_interrupt, made for another thread) and
//   frees the statement's rows, of which there are none yet: a query does its
//   work (an aggregate, a sort) in its first fetch, before its first row.
//   Either call then fails at once. (Measured with the SQLite driver under
//   AddressSanitizer: 6,000 first fetches of a sorted query, cancelled
//   continuously from another thread, no fault.)
// - A later fetch is never cancelled: the SQLite driver's SQLCancel frees the
//   row the fetch is filling (a double free beside SQLFetch or SQLFetchScroll
//   within seconds), and the PostgreSQL driver's does nothing outside an
//   execute. Every loop that reads rows asks readingStopped() between its
//   fetches instead, and ends there.
//
// Catalog calls are not cancelled either: the SQLite driver builds their
// result in the statement as the call runs, and a cancel would free it under
// the call; they are short, and their fetch loops stop as every other does.
namespace RunningStatements {

// Marks the statement handle as inside an execute (or its first fetch) for
// the guard's life, so that ending the program cancels it. A handle is freed
// only after its guard is gone, and no cancel reaches a handle without one.
// Only around calls that take SQLCancel beside them (see above): never around
// a later fetch.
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
// ends the program while its windows' thread may be inside a statement. Rows
// stop being read too, until allowReading.
OMB_RUNTIME_EXPORT void beginCancelling();
// Cancels every running execute, and each one that starts, again every
// quarter second while it runs (a cancel that comes just before a call begins
// may be lost), and returns once stopCancelling has been called; at once when
// it has been since beginCancelling.
OMB_RUNTIME_EXPORT void cancelWhileCancelling();
// Statements run again, as the program's last steps need. Rows are still not read.
OMB_RUNTIME_EXPORT void stopCancelling();

// Since beginCancelling: a loop that reads rows ends before its next fetch
// (the readers raise AdoErrorCode::adErrOperationCancelled, or end as
// cancelled), whatever thread it runs on. Cheap enough for every fetch.
OMB_RUNTIME_EXPORT bool readingStopped();
// Rows are read again: the run that the signal ended is over.
OMB_RUNTIME_EXPORT void allowReading();
// The text of the error a stopped read raises.
OMB_RUNTIME_EXPORT const char *stoppedText();

// Waits until some execute runs; false when none did within the time.
OMB_RUNTIME_EXPORT bool waitUntilRunning(std::chrono::milliseconds limit);

} // namespace RunningStatements
