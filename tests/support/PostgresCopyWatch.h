#pragma once
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

// This program's own sessions on a PostgreSQL server, watched from a
// connection of the watch's own for as long as it lives. A COPY ... FROM STDIN
// that reaches the server waits there for a copy stream the driver never
// speaks; after a COPY ... TO STDOUT the server has sent its rows and is idle,
// the COPY its session's last statement. Either way the driver waits for good,
// deaf to a cancel, a statement timeout and even to the session's end
// (psqlODBC loops on the copy state). So the watch, once it sees a session of
// this program in such a COPY, ends that session, runs the test's clean-up,
// says which COPY it saw and ends the test program at once: a test whose
// COPY the program should have refused fails with its cause named, not at
// ctest's limit. A statement of this program's still running after
// EventWait's limit ends it the same way, named.
// A session is this program's where its client's TCP port is one of this
// process's sockets: another program's COPY (psql's, in another test) is not.
class PostgresCopyWatch
{
public:
    explicit PostgresCopyWatch(const QString &connectionString);
    ~PostgresCopyWatch();
    PostgresCopyWatch(const PostgresCopyWatch &) = delete;
    PostgresCopyWatch &operator=(const PostgresCopyWatch &) = delete;

    // SQL the watch runs before it ends the program: what the test would drop at its end.
    void setCleanup(const QString &sql);
    void stop();

private:
    void watch(const QString &connectionString);
    QString cleanup();

    std::atomic<bool> m_stop { false };
    std::mutex m_mutex;
    QString m_cleanup;
    std::thread m_thread;
};
