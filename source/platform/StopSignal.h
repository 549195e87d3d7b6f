#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace QRV::Platform
{
// A sticky stop request that waits can be cut short by. Background jobs share
// one with their owner, so a job that outlives a wait still sees live memory.
class StopSignal
{
public:
    static std::shared_ptr<StopSignal> create() { return std::make_shared<StopSignal>(); }

    // A signal of its own that also stops when `leader` does (at once, if it
    // has): an attempt that can be superseded, inside an owner that can go.
    static std::shared_ptr<StopSignal> createFollowing (const std::shared_ptr<StopSignal>& leader);

    void requestStop();
    bool isStopRequested() const;

    // Waits up to the given time; returns true when a stop was requested.
    bool waitFor(int milliseconds) const;

    // For waits that may be given no signal (nullptr): never stopped then.
    static bool isRequested (const StopSignal* stop) { return stop != nullptr && stop->isStopRequested(); }

    // Sleeps, cut short by the signal if there is one; true when it fired.
    static bool pause (int milliseconds, const StopSignal* stop);

private:
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool stopRequested = false;
    std::vector<std::weak_ptr<StopSignal>> followers;
};
} // namespace QRV::Platform
