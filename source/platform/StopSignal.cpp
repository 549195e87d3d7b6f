#include "platform/StopSignal.h"

#include <chrono>
#include <thread>

namespace QRV::Platform
{
void StopSignal::requestStop()
{
    {
        std::lock_guard<std::mutex> guard (mutex);
        stopRequested = true;
    }
    changed.notify_all();
}

bool StopSignal::isStopRequested() const
{
    std::lock_guard<std::mutex> guard (mutex);
    return stopRequested;
}

bool StopSignal::waitFor (int milliseconds) const
{
    std::unique_lock<std::mutex> guard (mutex);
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
