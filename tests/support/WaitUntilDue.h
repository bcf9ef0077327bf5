#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// Waits, holding `lock` on entry and on return, until the work is where a
// test means it to be: due() is asked every few milliseconds with the lock
// released (an event of the work, never a set time, which a busy machine
// would make come too soon). True once due() answered so; false when
// stopped(), read under the lock, turned true first.
template <typename Stopped>
bool waitUntilDue(std::unique_lock<std::mutex> &lock, std::condition_variable &changed,
    const std::function<bool()> &due, Stopped stopped)
{
    for (;;) {
        if (stopped())
            return false;
        lock.unlock();
        const bool now = due();
        lock.lock();
        if (now)
            return !stopped();
        if (changed.wait_for(lock, std::chrono::milliseconds(5), stopped))
            return false;
    }
}
