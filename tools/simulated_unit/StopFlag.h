#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace SimUnit
{

/** A stop request that sleeping threads can wait on, so a stop never waits out a delay. */
class StopFlag
{
public:
    void request();
    bool isRequested() const;

    /** Sleeps up to `duration`; true when the stop was requested (before or during the wait). */
    bool waitFor (std::chrono::milliseconds duration) const;

private:
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool requested = false;
};

} // namespace SimUnit
