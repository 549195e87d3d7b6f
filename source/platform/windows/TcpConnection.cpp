#include "platform/TcpConnection.h"

#include "platform/Clock.h"
#include "platform/Ipv4Address.h"
#include "platform/StopSignal.h"
#include "platform/windows/WindowsHeaders.h"
#include "platform/windows/WinsockSession.h"

#include <algorithm>

namespace QRV::Platform
{
namespace
{
    std::int64_t deadlineAfter (int milliseconds)
    {
        return Clock::monotonicMillis() + std::max (0, milliseconds);
    }

    SOCKET handleOf (std::intptr_t descriptor) { return static_cast<SOCKET> (descriptor); }

    // A socket that child processes don't inherit, where the system knows
    // the flag (Windows 7 SP1 and later).
    SOCKET openStreamSocket()
    {
        auto handle = ::WSASocketW (AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
        if (handle == INVALID_SOCKET && ::WSAGetLastError() == WSAEINVAL)
            handle = ::WSASocketW (AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
        return handle;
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
        return fail (Result::invalidAddress, WSAEINVAL);

    const auto deadline = deadlineAfter (timeoutMs);

    auto session = WinsockSession::acquire();
    if (session == nullptr)
        return fail (Result::socketFailed, WSASYSNOTREADY);

    const auto handle = openStreamSocket();
    if (handle == INVALID_SOCKET)
        return fail (Result::socketFailed, ::WSAGetLastError());

    descriptor = static_cast<std::intptr_t> (handle);
    socketLayer = std::move (session);

    u_long nonBlocking = 1;
    if (::ioctlsocket (handle, FIONBIO, &nonBlocking) != 0)
        return fail (Result::socketFailed, ::WSAGetLastError());

    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons (static_cast<u_short> (port));
    peer.sin_addr.s_addr = networkOrderAddress;

    if (::connect (handle, reinterpret_cast<const sockaddr*> (&peer), sizeof (peer)) == 0)
        return Result::ok;

    const int error = ::WSAGetLastError();
    if (error != WSAEWOULDBLOCK && error != WSAEINPROGRESS)
        return fail (Result::refused, error);

    switch (waitUntil (SocketWait::Direction::write, deadline, stop))
    {
        case Wait::ready:    return connectionResult();
        case Wait::timedOut: return fail (Result::timedOut, WSAETIMEDOUT);
        case Wait::stopped:  return fail (Result::stopped, WSAECANCELLED);
        case Wait::failed:   break;
    }
    return fail (Result::refused, errorNumber);
}

TcpConnection::Result TcpConnection::connectionResult()
{
    // A failed connect shows in select's exception set; SO_ERROR tells why.
    int pending = 0;
    int length = sizeof (pending);
    if (::getsockopt (handleOf (descriptor), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*> (&pending), &length) != 0)
        return fail (Result::refused, ::WSAGetLastError());

    if (pending != 0)
        return fail (Result::refused, pending);

    return Result::ok;
}

TcpConnection::Result TcpConnection::send (const std::string& bytes, int timeoutMs, const StopSignal* stop)
{
    if (! isOpen())
    {
        errorNumber = WSAENOTCONN;
        return Result::notConnected;
    }

    const auto deadline = deadlineAfter (timeoutMs);
    std::size_t offset = 0;

    while (offset < bytes.size())
    {
        // Windows raises no signal for a peer that has gone: a plain send.
        const auto chunk = static_cast<int> (std::min<std::size_t> (bytes.size() - offset, 1 << 20));
        const auto sent = ::send (handleOf (descriptor), bytes.data() + offset, chunk, 0);
        if (sent != SOCKET_ERROR)
        {
            offset += static_cast<std::size_t> (sent);
            continue;
        }

        const int error = ::WSAGetLastError();
        if (error != WSAEWOULDBLOCK)
        {
            errorNumber = error;
            return Result::sendFailed;
        }

        switch (waitUntil (SocketWait::Direction::write, deadline, stop))
        {
            case Wait::ready:    break;
            case Wait::timedOut: errorNumber = WSAETIMEDOUT; return Result::timedOut;
            case Wait::stopped:  errorNumber = WSAECANCELLED; return Result::stopped;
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
        errorNumber = WSAENOTCONN;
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
            case Wait::timedOut: errorNumber = WSAETIMEDOUT; return Result::timedOut;
            case Wait::stopped:  errorNumber = WSAECANCELLED; return Result::stopped;
            case Wait::failed:   return Result::receiveFailed;
        }

        const auto wanted = static_cast<int> (std::min (sizeof (buffer), limits.maxBytes - taken));
        const auto got = ::recv (handleOf (descriptor), buffer, wanted, 0);
        if (got > 0)
        {
            received.append (buffer, static_cast<std::size_t> (got));
            taken += static_cast<std::size_t> (got);
            continue;
        }

        if (got == 0)
            return Result::ok;

        const int error = ::WSAGetLastError();
        if (error != WSAEWOULDBLOCK && error != WSAEINTR)
        {
            errorNumber = error;
            return Result::receiveFailed;
        }
    }
}

void TcpConnection::close()
{
    if (descriptor >= 0)
        ::closesocket (handleOf (descriptor));

    descriptor = -1;
    socketLayer.reset();
}
} // namespace QRV::Platform
