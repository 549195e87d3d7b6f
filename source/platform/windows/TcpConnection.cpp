/*
 * Implements TcpConnection on Windows. connect checks the IPv4 address and port and opens a
 * non-blocking socket through WinsockSession, keeping that session in socketLayer as long as the
 * socket lives. It starts the connect and, if that does not finish at once, waits for the socket
 * to become writable until the deadline or a stop request, then reads SO_ERROR to learn the
 * outcome. sendSome and receiveSome each move one chunk and map Winsock errors to an IoStep. close
 * closes the socket and drops the session. errorNumber keeps the last Winsock error.
 */
#include "platform/TcpConnection.h"

#include "platform/windows/WindowsHeaders.h"
#include "platform/windows/WinsockSession.h"

#include <algorithm>

namespace QRV::Platform
{
namespace
{
    SOCKET handleOf (std::intptr_t descriptor) { return static_cast<SOCKET> (descriptor); }
}

TcpConnection::Result TcpConnection::connect (const std::string& address, int port, int timeoutMs,
                                              const StopSignal* stop)
{
    // Drops any earlier connection and clears errorNumber, so no stale error is reported.
    close();
    errorNumber = 0;

    std::uint32_t networkOrderAddress = 0;
    // The parsed address is already in network order and goes into sin_addr without conversion.
    if (! parseIpv4 (address, networkOrderAddress) || port < 1 || port > 65535)
        return fail (Result::invalidAddress, WSAEINVAL);

    // The deadline is fixed before the socket is opened, so setup time counts against the timeout.
    const auto deadline = deadlineAfter (timeoutMs);

    auto opened = WinsockSession::openNonBlocking (SOCK_STREAM, IPPROTO_TCP);
    if (opened.handle < 0)
        return fail (Result::socketFailed, opened.error);

    descriptor = opened.handle;
    socketLayer = std::move (opened.session);
    const auto handle = handleOf (descriptor);

    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons (static_cast<u_short> (port));
    peer.sin_addr.s_addr = networkOrderAddress;

    // A non-blocking connect can still finish at once, for example to the local machine.
    if (::connect (handle, reinterpret_cast<const sockaddr*> (&peer), sizeof (peer)) == 0)
        return Result::ok;

    const int error = ::WSAGetLastError();
    // WSAEWOULDBLOCK is the usual answer while the connect is still in progress; anything else
    // means it failed straight away.
    if (error != WSAEWOULDBLOCK && error != WSAEINPROGRESS)
        return fail (Result::refused, error);

    // If waiting ends without the socket becoming ready (timeout, stop or failure), that result is
    // returned with the error recorded while waiting.
    if (const auto ended = awaitReady (SocketWait::Direction::write, deadline, stop, Result::refused))
        return fail (*ended, errorNumber);

    return connectionResult();
}

TcpConnection::Result TcpConnection::connectionResult()
{
    // A failed connect shows in select's exception set; SO_ERROR tells why.
    int pending = 0;
    int length = sizeof (pending);
    if (::getsockopt (handleOf (descriptor), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*> (&pending), &length) != 0)
        return fail (Result::refused, ::WSAGetLastError());

    // A socket can turn up in select without being connected; only a zero SO_ERROR confirms the
    // connection.
    if (pending != 0)
        return fail (Result::refused, pending);

    return Result::ok;
}

TcpConnection::IoStep TcpConnection::sendSome (const char* data, std::size_t length, std::size_t& moved)
{
    // Windows raises no signal for a peer that has gone: a plain send.
    const auto chunk = static_cast<int> (std::min<std::size_t> (length, 1 << 20));
    // At most 1 MiB is sent per call, which keeps the length within an int; moved can be less than
    // length.
    const auto sent = ::send (handleOf (descriptor), data, chunk, 0);
    if (sent != SOCKET_ERROR)
    {
        moved = static_cast<std::size_t> (sent);
        return IoStep::moved;
    }

    const int error = ::WSAGetLastError();
    if (error == WSAEWOULDBLOCK)
        return IoStep::wouldBlock;

    errorNumber = error;
    return IoStep::failed;
}

TcpConnection::IoStep TcpConnection::receiveSome (char* buffer, std::size_t length, std::size_t& moved)
{
    const auto got = ::recv (handleOf (descriptor), buffer, static_cast<int> (length), 0);
    if (got > 0)
    {
        moved = static_cast<std::size_t> (got);
        return IoStep::moved;
    }

    // Zero bytes means the peer shut the connection down in an orderly way.
    if (got == 0)
        return IoStep::closed;

    const int error = ::WSAGetLastError();
    // An interrupted call is reported like an empty buffer, and the caller waits and tries again.
    if (error == WSAEWOULDBLOCK || error == WSAEINTR)
        return IoStep::wouldBlock;

    errorNumber = error;
    return IoStep::failed;
}

// Gives each result with no Winsock error of its own a code: timedOut maps to WSAETIMEDOUT,
// stopped to WSAECANCELLED, and any other result to WSAENOTCONN.
int TcpConnection::systemCodeFor (Result result)
{
    if (result == Result::timedOut)
        return WSAETIMEDOUT;
    return result == Result::stopped ? WSAECANCELLED : WSAENOTCONN;
}

void TcpConnection::close()
{
    if (descriptor >= 0)
        ::closesocket (handleOf (descriptor));

    // Setting -1 keeps a second close from closing the handle again, and the session is released
    // only after the socket is closed.
    descriptor = -1;
    socketLayer.reset();
}
} // namespace QRV::Platform
