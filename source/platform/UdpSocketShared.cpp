/*
 * Implements the parts of UdpSocket that need no system calls of their own: the destructor,
 * failure recording, the retrying bind and the read wait. bindExclusive checks the socket and
 * port, lets the platform side prepare the port's exclusivity, then calls tryBind repeatedly until
 * it binds, fails, is stopped or passes its deadline. waitReadable hands the whole wait to
 * SocketWait::until and maps its outcome onto Result. Only fail() writes errorNumber, so ok,
 * stopped and timedOut returns leave the previous code in place.
 */
#include "platform/UdpSocket.h"

#include "platform/Clock.h"
#include "platform/SocketWait.h"
#include "platform/StopSignal.h"

#include <algorithm>

// What both platform sides share: the bind that waits for a busy port and
// the read wait, over each side's socket calls and failure codes.
namespace QRV::Platform
{
namespace
{
    // With a stop signal given, no single poll lasts longer than this, so a stop is seen within
    // about 20 ms.
    constexpr int waitSliceMs = 20;
    constexpr int bindRetryMs = 10;
}

UdpSocket::~UdpSocket() { close(); }

UdpSocket::Result UdpSocket::fail (Result result, int error)
{
    errorNumber = error;
    return result;
}

UdpSocket::Result UdpSocket::bindExclusive (int port, int waitMs, const StopSignal* stop)
{
    if (descriptor < 0)
        return fail (Result::notOpen, systemCodeFor (Result::notOpen));
    if (port < 0 || port > 65535)
        return fail (Result::bindFailed, systemCodeFor (Result::bindFailed));

    int error = 0;
    if (! makePortExclusive (error))
        return fail (Result::bindFailed, error);

    // A negative waitMs counts as 0, which still allows one try. With waitMs 25 and a port that
    // stays busy, tries come at roughly 0, 10, 20 and 30 ms before portBusy is returned.
    const auto deadline = Clock::monotonicMillis() + std::max (0, waitMs);
    for (;;)
    {
        // Checked before each try, so a stop that has already fired binds nothing.
        if (StopSignal::isRequested (stop))
            return Result::stopped;
        switch (tryBind (port, error))
        {
            case BindStep::bound:  return Result::ok;
            case BindStep::failed: return fail (Result::bindFailed, error);
            case BindStep::busy:   break;
        }
        if (Clock::monotonicMillis() >= deadline)
            return fail (Result::portBusy, error);
        if (StopSignal::pause (bindRetryMs, stop))
            return Result::stopped;
    }
}

UdpSocket::Result UdpSocket::waitReadable (int timeoutMs, const StopSignal* stop)
{
    if (descriptor < 0)
        return fail (Result::notOpen, systemCodeFor (Result::notOpen));

    // A timeout of 0 or less gives a deadline of now: one poll with no wait, then timedOut if
    // nothing is there.
    const auto deadline = Clock::monotonicMillis() + std::max (0, timeoutMs);
    const auto waited = SocketWait::until (descriptor, SocketWait::Direction::read, deadline, stop, waitSliceMs);
    switch (waited.outcome)
    {
        // readyAsAsked is false when poll woke for an error or hang-up state without readable
        // data; the platform side turns that into a result of its own.
        case SocketWait::Outcome::ready:    return waited.readyAsAsked ? Result::ok : readyForErrorOnly();
        case SocketWait::Outcome::timedOut: return Result::timedOut;
        case SocketWait::Outcome::stopped:  return Result::stopped;
        case SocketWait::Outcome::failed:   break;
    }
    // Only the failed outcome gets here, with poll's own error code.
    return fail (Result::receiveFailed, waited.error);
}
} // namespace QRV::Platform
