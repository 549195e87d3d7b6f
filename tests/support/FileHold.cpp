/*
 * Opens the file in the constructor and, when that works, starts a thread that closes it after the
 * timeout or as soon as the destructor sets ending, whichever comes first.
 */
#include "support/FileHold.h"

#include <chrono>

namespace QrvTest
{
ScopedFileHold::ScopedFileHold (const juce::File& file, int milliseconds) : handle (open (file))
{
    if (isHeld())
        holder = std::thread ([this, milliseconds] { letGoAfter (milliseconds); });
}

ScopedFileHold::~ScopedFileHold()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Set under the lock so the waiting thread cannot miss the wake-up between checking its
        // predicate and sleeping.
        ending = true;
    }
    ended.notify_all();
    if (holder.joinable())
        holder.join();
}

void ScopedFileHold::letGoAfter (int milliseconds)
{
    {
        std::unique_lock<std::mutex> guard (lock);
        if (milliseconds < 0)
            ended.wait (guard, [this] { return ending; });
        else
            ended.wait_for (guard, std::chrono::milliseconds (milliseconds), [this] { return ending; });
    }
    close (handle);
}
} // namespace QrvTest
