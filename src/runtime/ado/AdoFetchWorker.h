#pragma once
// Private to the ADO stand-in: the thread that fetches a server cursor's next
// rowset ahead.
#include <sql.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// One thread that runs one job at a time (a fetch) and hands back its return
// code: started with the cursor's first fetch ahead, and joined when the
// cursor closes.
class AdoFetchWorker
{
public:
    AdoFetchWorker();
    ~AdoFetchWorker();
    AdoFetchWorker(const AdoFetchWorker &) = delete;
    AdoFetchWorker &operator=(const AdoFetchWorker &) = delete;

    void start(std::function<SQLRETURN()> job);
    // The fetch's return code, once it has returned.
    SQLRETURN wait();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::function<SQLRETURN()> m_job;
    SQLRETURN m_rc = SQL_SUCCESS;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread; // last: started once the rest is set up
};
