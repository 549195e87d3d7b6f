#pragma once

// Free of JUCE, so that every test program can use it (the CLAP host and the
// simulated unit's tests too).

#include <chrono>
#include <functional>
#include <thread>

namespace QrvTest
{
// Looks at `condition` until it holds or `timeoutMs` has passed, doing `step`
// between looks (running a message loop, pumping a host, sleeping). Returns
// the condition's last value: it is looked at once more when time is up.
inline bool pollUntil (const std::function<bool()>& condition, int timeoutMs, const std::function<void()>& step)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        step();
    }
    return true;
}

// The same, sleeping `pauseMs` between looks: for waits no message loop helps.
inline bool waitUntil (const std::function<bool()>& condition, int timeoutMs, int pauseMs = 5)
{
    return pollUntil (condition, timeoutMs, [pauseMs] { std::this_thread::sleep_for (std::chrono::milliseconds (pauseMs)); });
}
} // namespace QrvTest
