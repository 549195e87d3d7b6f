#include "platform/SocketWait.h"

#include "platform/Clock.h"
#include "platform/StopSignal.h"
#include "platform/windows/WindowsHeaders.h"

#include <algorithm>

namespace QRV::Platform
{
// select rather than WSAPoll: WSAPoll on Windows before 10 (2004) never
// reports a refused connect. Windows' fd_set holds socket handles, not bit
// positions, so large handle values are no trap here.
SocketWait::Result SocketWait::until (std::intptr_t socket, Direction direction, std::int64_t deadlineMs,
                                      const StopSignal* stop, int sliceMs)
{
    const auto handle = static_cast<SOCKET> (socket);
    for (;;)
    {
        if (stop != nullptr && stop->isStopRequested())
            return { Outcome::stopped };

        const auto remaining = std::max<std::int64_t> (0, deadlineMs - Clock::monotonicMillis());
        const auto slice = stop != nullptr ? std::min<std::int64_t> (remaining, sliceMs) : remaining;

        fd_set watched;
        fd_set failures;
        FD_ZERO (&watched);
        FD_ZERO (&failures);
        FD_SET (handle, &watched);
        FD_SET (handle, &failures);
        timeval timeout { static_cast<long> (slice / 1000), static_cast<long> ((slice % 1000) * 1000) };

        const bool writing = direction == Direction::write;
        const int ready = ::select (0, writing ? nullptr : &watched, writing ? &watched : nullptr, &failures, &timeout);
        if (ready == SOCKET_ERROR)
            return { Outcome::failed, ::WSAGetLastError() };

        // A failed connect lands in the exception set; for a read, what
        // reset the connection shows when recv is called.
        if (ready > 0)
            return { Outcome::ready, 0, FD_ISSET (handle, &watched) != 0 };

        if (remaining == 0)
            return { Outcome::timedOut };
    }
}
} // namespace QRV::Platform
