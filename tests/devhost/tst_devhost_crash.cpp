// A committed row survives the crash of any server backend of the AS/400 host
// stand-in, as a committed record survives a job that ends abnormally on the
// host. The server ends every job when one of its backends is killed, so this
// test runs alone.
#include "DevhostLibraryTest.h"
#include "EventWait.h"
#include "TransactionJob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace {

class CrashTest : public DevhostLibraryTest
{
protected:
    CrashTest()
        : DevhostLibraryTest("DHK")
    {
    }
    // Waits until the server takes jobs again after its crash recovery; the
    // fixture's own connection went with the crash and is made anew.
    bool serverBack()
    {
        return eventwait::until(
            [this] {
                auto db = std::make_unique<OdbcExec>(connectionString());
                if (!db->connected() || db->scalar(QStringLiteral("SELECT 1 FROM SYSIBM.SYSDUMMY1")).toInt() != 1)
                    return false;
                m_db = std::move(db);
                return true;
            },
            eventwait::kLimit, std::chrono::milliseconds(200));
    }
};

} // namespace

// Several jobs commit one row at a time, each its own unit of work ended by
// COMMIT, while one other job's backend is killed (SIGKILL, as the operating
// system ends a process). The server then ends every job and recovers; every
// row whose COMMIT had been answered is there afterwards, for each job.
TEST_F(CrashTest, EveryAnsweredCommitSurvivesABackendKilled)
{
    ASSERT_TRUE(m_db->exec(lib("CREATE TABLE %1.T (JOB INTEGER NOT NULL, N INTEGER NOT NULL, PRIMARY KEY (JOB, N))")))
        << m_db->lastError().toStdString();
    TransactionJob victim(connectionString(), TransactionJob::Commit::Autocommit);
    ASSERT_TRUE(victim.connected());
    const pid_t pid = victim.scalar(QStringLiteral("SELECT pg_backend_pid() FROM SYSIBM.SYSDUMMY1")).toInt();
    ASSERT_GT(pid, 0);

    constexpr int jobs = 4;
    constexpr int most = 20000;
    std::atomic<bool> stop { false };
    std::atomic<int> started { 0 };
    // The rows of each job whose COMMIT was answered: 1 to answered[j].
    std::vector<std::atomic<int>> answered(jobs);
    // Jobs whose statement or COMMIT failed (the crash ends every job), and
    // jobs that have ended however.
    std::atomic<int> failed { 0 };
    std::atomic<int> ended { 0 };
    std::vector<std::thread> writers;
    std::mutex connectOneAtATime;
    const QString cs = connectionString();
    const QString insert = lib("INSERT INTO %1.T VALUES (%2, %3)");
    for (int j = 0; j < jobs; ++j) {
        writers.emplace_back([&, j] {
            // psqlODBC sets the process's locale and back while it connects
            // (setlocale, which is not thread-safe: two connects at once read
            // the name one of them has freed), so the jobs connect one at a
            // time; they commit side by side once connected.
            std::optional<TransactionJob> connecting;
            {
                const std::lock_guard<std::mutex> one(connectOneAtATime);
                connecting.emplace(cs);
            }
            TransactionJob &job = *connecting;
            ++started;
            struct Ended
            {
                std::atomic<int> &count;
                ~Ended() { ++count; }
            } end { ended };
            if (!job.connected())
                return;
            for (int n = 1; n <= most && !stop; ++n) {
                if (!job.exec(insert.arg(j).arg(n)).ok || !job.commit()) {
                    ++failed;
                    return;
                }
                answered[j] = n;
            }
        });
    }
    // Every job well under way before the kill; a job that ended before it
    // ends the test.
    const bool wasUnderWay = eventwait::until([&] {
        if (ended > 0)
            return true;
        for (const auto &a : answered)
            if (a < 100)
                return false;
        return true;
    });
    const auto stopJobs = [&] {
        stop = true;
        for (std::thread &t : writers)
            t.join();
    };
    if (!wasUnderWay || ended > 0) {
        stopJobs();
        FAIL() << "the jobs did not get under way (" << ended << " ended before the kill)";
    }
    const int killed = ::kill(pid, SIGKILL);
    const int killError = errno;
    // Each job meets the crash at its next statement; one that the crash did
    // not end is stopped at the event limit and named below.
    const bool allEnded = eventwait::until([&] { return ended == jobs; });
    stopJobs();
    ASSERT_EQ(killed, 0) << std::strerror(killError);
    EXPECT_TRUE(allEnded) << "the crash did not end every job";
    EXPECT_EQ(failed.load(), jobs) << "a job ended otherwise than by the crash";
    ASSERT_TRUE(serverBack());

    for (int j = 0; j < jobs; ++j) {
        SCOPED_TRACE(j);
        const int rows
            = m_db->scalar(lib("SELECT COUNT(*) FROM %1.T WHERE JOB = %2 AND N <= %3").arg(j).arg(answered[j].load()))
                  .toInt();
        EXPECT_EQ(rows, answered[j].load()) << "rows whose COMMIT had been answered are missing";
        EXPECT_LT(answered[j].load(), most) << "the crash did not end the job";
    }
}
