/*
 * A sticky stop flag held under a mutex, with a condition variable that wakes waitFor and a list
 * of weakly held followers. requestStop passes the stop on to every follower still alive.
 */
#include "platform/StopSignal.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace QRV::Platform
{
std::shared_ptr<StopSignal> StopSignal::createFollowing (const std::shared_ptr<StopSignal>& leader)
{
    auto follower = create();
    if (leader == nullptr)
        return follower;

    {
        std::lock_guard<std::mutex> guard (leader->mutex);
        // The check is made under the leader's lock, so a stop can't slip in between: either
        // requestStop takes this follower in its swap, or the follower is stopped below.
        if (! leader->stopRequested)
        {
            // Followers that have ended make room first: an owner makes one per attempt.
            auto& list = leader->followers;
            list.erase (std::remove_if (list.begin(), list.end(), [] (const auto& f) { return f.expired(); }), list.end());
            list.push_back (follower);
            return follower;
        }
    }
    follower->requestStop();
    return follower;
}

void StopSignal::requestStop()
{
    std::vector<std::weak_ptr<StopSignal>> toStop;
    {
        std::lock_guard<std::mutex> guard (mutex);
        stopRequested = true;
        // The swap empties the list, so a later requestStop has nothing to pass on. Followers are
        // stopped only after this lock is released, so no follower's lock is taken while this one
        // is held.
        toStop.swap (followers);
    }
    changed.notify_all();

    for (const auto& follower : toStop)
        if (const auto live = follower.lock())
            live->requestStop();
}

bool StopSignal::isStopRequested() const
{
    std::lock_guard<std::mutex> guard (mutex);
    return stopRequested;
}

bool StopSignal::waitFor (int milliseconds) const
{
    std::unique_lock<std::mutex> guard (mutex);
    // The predicate returns true at once for a stop requested earlier and ignores spurious
    // wakeups. A negative time counts as zero.
    return changed.wait_for (guard, std::chrono::milliseconds (milliseconds < 0 ? 0 : milliseconds),
                             [this] { return stopRequested; });
}

bool StopSignal::pause (int milliseconds, const StopSignal* stop)
{
    if (stop != nullptr)
        return stop->waitFor (milliseconds);
    std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds < 0 ? 0 : milliseconds));
    return false;
}
} // namespace QRV::Platform
