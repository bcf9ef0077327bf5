#pragma once
#include <chrono>
#include <functional>
#include <thread>

// Waiting for an event of the work under test (a process ended, a backend
// gone, a server back after its recovery), never for a set time. The limit
// bounds a fault only: far longer than the event takes on any machine the
// suite runs on, loaded or sanitized, so that a test that hits it fails at once
// and says what it waited for instead of hanging until ctest ends it. A test
// never asserts that the event came sooner than this.
namespace eventwait {

constexpr std::chrono::seconds kLimit { 120 };
// The same limit for the waits that take milliseconds (QTest::qWaitFor, which
// handles the Qt events the awaited one comes through; QProcess::waitFor...).
constexpr int kLimitMs = int(std::chrono::milliseconds(kLimit).count());

// Asks happened() every pollEvery until it answers true (true) or the limit
// has passed since the call (false, with happened() asked once more at the end).
inline bool until(const std::function<bool()> &happened, std::chrono::milliseconds limit = kLimit,
    std::chrono::milliseconds pollEvery = std::chrono::milliseconds(20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!happened()) {
        if (std::chrono::steady_clock::now() >= end)
            return happened();
        std::this_thread::sleep_for(pollEvery);
    }
    return true;
}

} // namespace eventwait
