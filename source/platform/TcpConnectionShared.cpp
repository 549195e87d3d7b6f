#include "platform/TcpConnection.h"

// What both platform sides share: the wait in the connection's terms and the
// results' names.
namespace QRV::Platform
{
namespace
{
    // How often a wait looks at the stop signal.
    constexpr int stopCheckSliceMs = 10;
}

TcpConnection::Wait TcpConnection::waitUntil (SocketWait::Direction direction, std::int64_t deadlineMs,
                                              const StopSignal* stop)
{
    const auto waited = SocketWait::until (static_cast<std::intptr_t> (descriptor), direction, deadlineMs, stop,
                                           stopCheckSliceMs);
    switch (waited.outcome)
    {
        case SocketWait::Outcome::ready:    return Wait::ready;
        case SocketWait::Outcome::timedOut: return Wait::timedOut;
        case SocketWait::Outcome::stopped:  return Wait::stopped;
        case SocketWait::Outcome::failed:   break;
    }
    errorNumber = waited.error;
    return Wait::failed;
}

TcpConnection::Result TcpConnection::fail (Result result, int error)
{
    // Only a failed connect comes here: the half-made socket is of no use.
    errorNumber = error;
    close();
    return result;
}

const char* TcpConnection::describe (Result result)
{
    switch (result)
    {
        case Result::ok:             return "ok";
        case Result::invalidAddress: return "invalid address";
        case Result::socketFailed:   return "socket failed";
        case Result::refused:        return "refused";
        case Result::timedOut:       return "timed out";
        case Result::stopped:        return "stopped";
        case Result::notConnected:   return "not connected";
        case Result::sendFailed:     return "send failed";
        case Result::receiveFailed:  return "receive failed";
        case Result::limitReached:   return "limit reached";
    }
    return "?";
}
} // namespace QRV::Platform
