#pragma once
#include <pthread.h>
#include <time.h>

#include <chrono>

// The processor time the thread that made it has used since, readable from
// any thread: a measure of a thread's work that a busy machine does not
// stretch, as it stretches the wall clock. Tests that must act once a thread
// is well into its work (a signal sent while rows are read) wait on it.
class ThreadCpu
{
public:
    ThreadCpu()
    {
        if (pthread_getcpuclockid(pthread_self(), &m_clock) != 0)
            m_clock = CLOCK_THREAD_CPUTIME_ID;
        m_start = now();
    }
    std::chrono::nanoseconds used() const { return now() - m_start; }

private:
    std::chrono::nanoseconds now() const
    {
        timespec t {};
        clock_gettime(m_clock, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    }
    clockid_t m_clock {};
    std::chrono::nanoseconds m_start {};
};
