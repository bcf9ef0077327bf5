#include "AdoFetchWorker.h"

AdoFetchWorker::AdoFetchWorker()
    : m_thread([this] { run(); })
{
}

AdoFetchWorker::~AdoFetchWorker()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void AdoFetchWorker::start(std::function<SQLRETURN()> job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_job = std::move(job);
        m_busy = true;
    }
    m_wake.notify_one();
}

SQLRETURN AdoFetchWorker::wait()
{
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return !m_busy; });
    return m_rc;
}

void AdoFetchWorker::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_job; });
        if (!m_job)
            return; // stopped
        const std::function<SQLRETURN()> job = std::move(m_job);
        m_job = nullptr;
        lock.unlock();
        const SQLRETURN rc = job();
        lock.lock();
        m_rc = rc;
        m_busy = false;
        m_done.notify_all();
    }
}
