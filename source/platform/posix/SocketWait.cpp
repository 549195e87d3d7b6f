/*
 * Waits with poll() until one socket is readable or writable, or until a monotonic deadline
 * passes. With a stop signal, each poll lasts at most sliceMs and the signal is checked between
 * polls; without one, a single poll covers all the time left.
 */
#include "platform/SocketWait.h"

#include "platform/Clock.h"
#include "platform/StopSignal.h"

#include <algorithm>
#include <cerrno>

#include <poll.h>

namespace QRV::Platform
{
SocketWait::Result SocketWait::until (std::intptr_t socket, Direction direction, std::int64_t deadlineMs,
                                      const StopSignal* stop, int sliceMs)
{
    const short events = direction == Direction::read ? POLLIN : POLLOUT;
    for (;;)
    {
        if (stop != nullptr && stop->isStopRequested())
            return { Outcome::stopped };

        const auto remaining = std::max<std::int64_t> (0, deadlineMs - Clock::monotonicMillis());
        const auto slice = stop != nullptr ? std::min<std::int64_t> (remaining, sliceMs) : remaining;

        pollfd entry { static_cast<int> (socket), events, 0 };
        const int ready = ::poll (&entry, 1, static_cast<int> (slice));
        // readyAsAsked is false when poll woke only for an error, hang-up or invalid-descriptor
        // state.
        if (ready > 0)
            return { Outcome::ready, 0, (entry.revents & events) != 0 };

        // After EINTR the loop goes round again and works out the time left afresh.
        if (ready < 0 && errno != EINTR)
            return { Outcome::failed, errno };

        // A timeout is reported only after a poll that was given no time, so the socket gets one
        // last check at the deadline.
        if (ready == 0 && remaining == 0)
            return { Outcome::timedOut };
    }
}
} // namespace QRV::Platform
