#include "platform/UdpSocket.h"

#include "platform/Clock.h"
#include "platform/SocketWait.h"
#include "platform/StopSignal.h"

#include <algorithm>
#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace QRV::Platform
{
namespace
{
    constexpr int waitSliceMs = 20;
    constexpr int bindRetryMs = 10;

    sockaddr_in socketAddress (std::uint32_t hostOrderAddress, int port)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons (static_cast<std::uint16_t> (port));
        address.sin_addr.s_addr = htonl (hostOrderAddress);
        return address;
    }
}

UdpSocket::~UdpSocket() { close(); }

UdpSocket::Result UdpSocket::fail (Result result, int error)
{
    errorNumber = error;
    return result;
}

UdpSocket::Result UdpSocket::open (bool allowBroadcast)
{
    close();
    descriptor = ::socket (AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return fail (Result::socketFailed, errno);

    const int on = 1;
    if (allowBroadcast && ::setsockopt (descriptor, SOL_SOCKET, SO_BROADCAST, &on, sizeof (on)) != 0)
    {
        const int error = errno;
        close();
        return fail (Result::socketFailed, error);
    }
    return Result::ok;
}

UdpSocket::Result UdpSocket::bindExclusive (int port, int waitMs, const StopSignal* stop)
{
    if (descriptor < 0)
        return fail (Result::notOpen, EBADF);
    if (port < 0 || port > 65535)
        return fail (Result::bindFailed, EINVAL);

    const auto local = socketAddress (INADDR_ANY, port);
    const auto deadline = Clock::monotonicMillis() + std::max (0, waitMs);

    for (;;)
    {
        if (StopSignal::isRequested (stop))
            return Result::stopped;
        if (::bind (descriptor, reinterpret_cast<const sockaddr*> (&local), sizeof (local)) == 0)
            return Result::ok;
        if (errno != EADDRINUSE)
            return fail (Result::bindFailed, errno);
        if (Clock::monotonicMillis() >= deadline)
            return fail (Result::portBusy, EADDRINUSE);
        if (StopSignal::pause (bindRetryMs, stop))
            return Result::stopped;
    }
}

UdpSocket::Result UdpSocket::sendTo (std::uint32_t hostOrderAddress, int port, const void* bytes, std::size_t size)
{
    if (descriptor < 0)
        return fail (Result::notOpen, EBADF);

    const auto destination = socketAddress (hostOrderAddress, port);
    const auto sent = ::sendto (descriptor, bytes, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*> (&destination),
                                sizeof (destination));
    if (sent < 0 || static_cast<std::size_t> (sent) != size)
        return fail (Result::sendFailed, sent < 0 ? errno : EMSGSIZE);
    return Result::ok;
}

UdpSocket::Result UdpSocket::waitReadable (int timeoutMs, const StopSignal* stop)
{
    if (descriptor < 0)
        return fail (Result::notOpen, EBADF);

    const auto deadline = Clock::monotonicMillis() + std::max (0, timeoutMs);
    const auto waited = SocketWait::until (descriptor, SocketWait::Direction::read, deadline, stop, waitSliceMs);
    switch (waited.outcome)
    {
        case SocketWait::Outcome::ready:
            return waited.readyAsAsked ? Result::ok : fail (Result::receiveFailed, EIO);
        case SocketWait::Outcome::timedOut: return Result::timedOut;
        case SocketWait::Outcome::stopped:  return Result::stopped;
        case SocketWait::Outcome::failed:   break;
    }
    return fail (Result::receiveFailed, waited.error);
}

UdpSocket::Result UdpSocket::receive (std::string& bytes, std::size_t maxBytes, std::uint32_t& senderHostOrder)
{
    bytes.clear();
    if (descriptor < 0)
        return fail (Result::notOpen, EBADF);

    std::string buffer (std::max<std::size_t> (maxBytes, 1), '\0');
    sockaddr_in sender {};
    socklen_t senderLength = sizeof (sender);
    const auto got = ::recvfrom (descriptor, buffer.data(), maxBytes, 0, reinterpret_cast<sockaddr*> (&sender), &senderLength);
    if (got < 0)
    {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return Result::wouldBlock;
        return fail (Result::receiveFailed, errno);
    }

    bytes.assign (buffer.data(), static_cast<std::size_t> (got));
    senderHostOrder = sender.sin_family == AF_INET ? ntohl (sender.sin_addr.s_addr) : 0;
    return Result::ok;
}

void UdpSocket::close()
{
    if (descriptor >= 0)
        ::close (descriptor);
    descriptor = -1;
}
} // namespace QRV::Platform
