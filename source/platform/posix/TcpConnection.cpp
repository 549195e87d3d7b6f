#include "platform/TcpConnection.h"

#include "platform/Clock.h"
#include "platform/Ipv4Address.h"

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
    std::int64_t deadlineAfter (int milliseconds)
    {
        return Clock::monotonicMillis() + std::max (0, milliseconds);
    }
}

TcpConnection::~TcpConnection()
{
    close();
}

bool TcpConnection::parseIpv4 (const std::string& text, std::uint32_t& networkOrderAddress)
{
    std::uint32_t hostOrder = 0;
    if (! Ipv4Address::parse (text, hostOrder) || hostOrder == INADDR_ANY || hostOrder == INADDR_BROADCAST)
        return false;

    networkOrderAddress = htonl (hostOrder);
    return true;
}

TcpConnection::Result TcpConnection::connect (const std::string& address, int port, int timeoutMs,
                                              const StopSignal* stop)
{
    close();
    errorNumber = 0;

    std::uint32_t networkOrderAddress = 0;
    if (! parseIpv4 (address, networkOrderAddress) || port < 1 || port > 65535)
        return fail (Result::invalidAddress, EINVAL);

    const auto deadline = deadlineAfter (timeoutMs);

    descriptor = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0)
        return fail (Result::socketFailed, errno);

    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons (static_cast<std::uint16_t> (port));
    peer.sin_addr.s_addr = networkOrderAddress;

    if (::connect (descriptor, reinterpret_cast<const sockaddr*> (&peer), sizeof (peer)) == 0)
        return Result::ok;

    // EINTR leaves a non-blocking connect running, like EINPROGRESS.
    if (errno != EINPROGRESS && errno != EINTR)
        return fail (Result::refused, errno);

    switch (waitUntil (SocketWait::Direction::write, deadline, stop))
    {
        case Wait::ready:    return connectionResult();
        case Wait::timedOut: return fail (Result::timedOut, ETIMEDOUT);
        case Wait::stopped:  return fail (Result::stopped, ECANCELED);
        case Wait::failed:   break;
    }
    return fail (Result::refused, errorNumber);
}

TcpConnection::Result TcpConnection::connectionResult()
{
    // A refused connect also shows as writable: only SO_ERROR tells.
    int pending = 0;
    socklen_t length = sizeof (pending);
    if (::getsockopt (descriptor, SOL_SOCKET, SO_ERROR, &pending, &length) != 0)
        return fail (Result::refused, errno);

    if (pending != 0)
        return fail (Result::refused, pending);

    return Result::ok;
}

TcpConnection::Result TcpConnection::send (const std::string& bytes, int timeoutMs, const StopSignal* stop)
{
    if (! isOpen())
    {
        errorNumber = ENOTCONN;
        return Result::notConnected;
    }

    const auto deadline = deadlineAfter (timeoutMs);
    std::size_t offset = 0;

    while (offset < bytes.size())
    {
        const auto sent = ::send (descriptor, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
        if (sent >= 0)
        {
            offset += static_cast<std::size_t> (sent);
            continue;
        }

        if (errno == EINTR)
            continue;

        if (errno != EAGAIN && errno != EWOULDBLOCK)
        {
            errorNumber = errno;
            return Result::sendFailed;
        }

        switch (waitUntil (SocketWait::Direction::write, deadline, stop))
        {
            case Wait::ready:    break;
            case Wait::timedOut: errorNumber = ETIMEDOUT; return Result::timedOut;
            case Wait::stopped:  errorNumber = ECANCELED; return Result::stopped;
            case Wait::failed:   return Result::sendFailed;
        }
    }
    return Result::ok;
}

TcpConnection::Result TcpConnection::readUntilClosed (std::string& received, const ReadLimits& limits,
                                                      const StopSignal* stop)
{
    if (! isOpen())
    {
        errorNumber = ENOTCONN;
        return Result::notConnected;
    }

    const auto overallDeadline = deadlineAfter (limits.overallMs);
    std::size_t taken = 0;
    char buffer[4096];

    for (;;)
    {
        if (taken >= limits.maxBytes)
            return Result::limitReached;

        const auto idleDeadline = std::min (deadlineAfter (limits.idleMs), overallDeadline);
        switch (waitUntil (SocketWait::Direction::read, idleDeadline, stop))
        {
            case Wait::ready:    break;
            case Wait::timedOut: errorNumber = ETIMEDOUT; return Result::timedOut;
            case Wait::stopped:  errorNumber = ECANCELED; return Result::stopped;
            case Wait::failed:   return Result::receiveFailed;
        }

        // Bytes queued before a reset still come out of recv first.
        const auto wanted = std::min (sizeof (buffer), limits.maxBytes - taken);
        const auto got = ::recv (descriptor, buffer, wanted, 0);
        if (got > 0)
        {
            received.append (buffer, static_cast<std::size_t> (got));
            taken += static_cast<std::size_t> (got);
            continue;
        }

        if (got == 0)
            return Result::ok;

        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
        {
            errorNumber = errno;
            return Result::receiveFailed;
        }
    }
}

void TcpConnection::close()
{
    if (descriptor >= 0)
        ::close (descriptor);

    descriptor = -1;
}
} // namespace QRV::Platform
