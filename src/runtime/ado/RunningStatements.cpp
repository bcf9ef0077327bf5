#include <ombRuntime/RunningStatements.h>

#include <sql.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace RunningStatements {

namespace {

struct Registry
{
    std::mutex mutex;
    // Told when a statement starts and when cancelling stops.
    std::condition_variable changed;
    std::vector<void *> statements;
    bool cancelling = false;
};

Registry &registry()
{
    static Registry r;
    return r;
}

// Apart from the registry's lock: every fetch reads it, on any thread.
std::atomic<bool> stopped { false };

} // namespace

Guard::Guard(void *statement)
    : m_statement(statement)
{
    Registry &r = registry();
    {
        const std::lock_guard lock(r.mutex);
        r.statements.push_back(statement);
    }
    r.changed.notify_all();
}

Guard::~Guard()
{
    // Waits for a cancel in progress, which holds the lock: the handle may be freed next.
    Registry &r = registry();
    const std::lock_guard lock(r.mutex);
    const auto it = std::find(r.statements.begin(), r.statements.end(), m_statement);
    if (it != r.statements.end())
        r.statements.erase(it);
}

void beginCancelling()
{
    Registry &r = registry();
    const std::lock_guard lock(r.mutex);
    r.cancelling = true;
    stopped.store(true);
}

void cancelWhileCancelling()
{
    Registry &r = registry();
    std::unique_lock lock(r.mutex);
    while (r.cancelling) {
        for (void *statement : r.statements)
            SQLCancel(static_cast<SQLHSTMT>(statement));
        const std::vector<void *> cancelled = r.statements;
        // Woken by a statement that starts; a running one is cancelled again
        // after a while, in case the cancel came before its call began.
        r.changed.wait_for(lock, std::chrono::milliseconds(250),
            [&r, &cancelled] { return !r.cancelling || r.statements.size() > cancelled.size(); });
    }
}

void stopCancelling()
{
    Registry &r = registry();
    {
        const std::lock_guard lock(r.mutex);
        r.cancelling = false;
    }
    r.changed.notify_all();
}

bool readingStopped()
{
    return stopped.load(std::memory_order_relaxed);
}

void allowReading()
{
    stopped.store(false);
}

const char *stoppedText()
{
    return "The program is ending: no more rows are read.";
}

bool waitUntilRunning(std::chrono::milliseconds limit)
{
    Registry &r = registry();
    std::unique_lock lock(r.mutex);
    return r.changed.wait_for(lock, limit, [&r] { return !r.statements.empty(); });
}

} // namespace RunningStatements
