#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <chrono>
#include <memory>
#include <string>

// Ending the program while a statement runs or rows are read. A statement runs
// on the window's thread (or a fetch thread it waits for), which sees nothing
// else until the call returns, so the thread that takes the signal stops it
// from outside, by what the driver allows beside a call in flight:
//
// - An execute (SQLExecute, SQLExecDirect, with the SQLPrepare before it) is
//   cancelled: SQLCancel from the signal's thread while the call runs. The
//   PostgreSQL driver then sends the server a cancel request and touches
//   nothing of the statement. The SQLite driver interrupts the database
//   (sqlite3_interrupt, made for another thread).
// - The first fetch of its result is cancelled with SQLCancel too, and ended
//   as a later fetch is where the connection's driver ends one otherwise
//   (below). The SQLite driver's cancel frees the statement's rows, of which
//   there are none yet: a query does its work (an aggregate, a sort) in its
//   first fetch, before its first row. (Measured with the SQLite driver under
//   AddressSanitizer: 6,000 first fetches of a sorted query, cancelled
//   continuously from another thread, no fault.) The PostgreSQL driver's
//   first fetch reads the blocks of rows after those the execute brought,
//   each a FETCH that may scan for long, which its SQLCancel does not reach.
// - A later fetch is ended as its connection's driver allows (fetchCancelFor,
//   decided once per connection by the driver's name):
//   * SQLite: never. Its SQLCancel frees the row the fetch is filling (a
//     double free beside SQLFetch or SQLFetchScroll within seconds). Its later
//     fetches step the query a row at a time, so the read ends at its next row.
//   * psqlODBC: its SQLCancel is safe beside a fetch but does nothing there (it
//     sends the server a cancel request only while it executes), and with
//     UseDeclareFetch a later block is a FETCH that may scan for long on the
//     server. So a connection of its own asks the server to cancel the
//     backend's query (pg_cancel_backend, for the backend's process read when
//     the connection opened); the FETCH then fails at once.
//   * Every other driver: SQLCancel, which ODBC defines for a function running
//     on the statement in another thread.
//   Every loop that reads rows also asks readingStopped() between its fetches,
//   and ends there.
//
// Catalog calls are not cancelled: the SQLite driver builds their result in
// the statement as the call runs, and a cancel would free it under the call;
// they are short, and their fetch loops stop as every other does.
namespace RunningStatements {

// Marks the statement handle as inside an execute for the guard's life, so
// that ending the program cancels it. A handle is freed only after its guard
// is gone, and no cancel reaches a handle without one. Only around calls that
// take SQLCancel beside them on every driver (see above): a first fetch has a
// FirstFetchGuard, a later fetch a FetchGuard.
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

// How a later fetch of one connection's statements is ended from outside.
class OMB_RUNTIME_EXPORT FetchCancel
{
public:
    virtual ~FetchCancel();
    // On the thread that takes the signal, while the statement's fetch may
    // run; the handle stays valid until it returns.
    virtual void cancel(void *statement) const = 0;
};

// For a connection just opened, while no statement of it runs: connection is
// its ODBC handle, connectionString the ODBC connection string that opened it
// (with its password: a second connection may be needed to cancel). Nothing
// where no later fetch can be ended safely; the readers then stop at their
// next row. The one place that decides it for every driver.
OMB_RUNTIME_EXPORT std::shared_ptr<const FetchCancel> fetchCancelFor(
    void *connection, const std::string &connectionString);

// Marks the statement handle as inside a later fetch for the guard's life,
// so that ending the program ends it as its connection allows; none when
// fetchCancel is nothing.
class OMB_RUNTIME_EXPORT FetchGuard
{
public:
    FetchGuard(void *statement, std::shared_ptr<const FetchCancel> fetchCancel);
    ~FetchGuard();
    FetchGuard(const FetchGuard &) = delete;
    FetchGuard &operator=(const FetchGuard &) = delete;

private:
    void *m_statement;
    bool m_registered;
};

// Marks the statement handle as inside the first fetch of its result for the
// guard's life: ending the program cancels it with SQLCancel, and with the
// connection's fetchCancel as well where it has one.
class OMB_RUNTIME_EXPORT FirstFetchGuard
{
public:
    FirstFetchGuard(void *statement, std::shared_ptr<const FetchCancel> fetchCancel);
    ~FirstFetchGuard();
    FirstFetchGuard(const FirstFetchGuard &) = delete;
    FirstFetchGuard &operator=(const FirstFetchGuard &) = delete;

private:
    void *m_statement;
};

// From now until stopCancelling, no statement is to run on: for a thread that
// ends the program while its windows' thread may be inside a statement. Rows
// stop being read too, until allowReading.
OMB_RUNTIME_EXPORT void beginCancelling();
// Cancels every running execute and later fetch, and each one that starts, again every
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
