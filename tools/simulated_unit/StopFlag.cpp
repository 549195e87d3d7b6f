/*
 * Stop request guarded by one mutex: request sets the flag under the lock and then wakes every
 * waiter, and waitFor's predicate returns at once when the flag is already set.
 */
#include "StopFlag.h"

namespace SimUnit
{

void StopFlag::request()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        requested = true;
    }
    changed.notify_all();
}

bool StopFlag::isRequested() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return requested;
}

bool StopFlag::waitFor (std::chrono::milliseconds duration) const
{
    std::unique_lock<std::mutex> lock (mutex);
    return changed.wait_for (lock, duration, [this] { return requested; });
}

} // namespace SimUnit
