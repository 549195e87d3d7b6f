/*
 * POSIX side of TcpConnection: a non-blocking IPv4 connect bounded by a deadline and a stop
 * signal, and single send and receive steps that report moved, wouldBlock, closed or failed.
 * connect closes any earlier socket first, so every call starts from scratch. Failures record
 * errno, or the socket's pending error, in errorNumber through fail().
 */
#include "platform/TcpConnection.h"

#include <cerrno>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace QRV::Platform
{
TcpConnection::Result TcpConnection::connect (const std::string& address, int port, int timeoutMs,
                                              const StopSignal* stop)
{
    // Resetting errorNumber means a reused object reports only this attempt's failure.
    close();
    errorNumber = 0;

    std::uint32_t networkOrderAddress = 0;
    // The address is parsed straight into network byte order; port 0 is refused here.
    if (! parseIpv4 (address, networkOrderAddress) || port < 1 || port > 65535)
        return fail (Result::invalidAddress, EINVAL);

    // The deadline is set before the socket is made, so creating the socket and connecting both
    // count against timeoutMs.
    const auto deadline = deadlineAfter (timeoutMs);

    descriptor = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0)
        return fail (Result::socketFailed, errno);

    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons (static_cast<std::uint16_t> (port));
    peer.sin_addr.s_addr = networkOrderAddress;

    // A connect that completes at once needs no wait.
    if (::connect (descriptor, reinterpret_cast<const sockaddr*> (&peer), sizeof (peer)) == 0)
        return Result::ok;

    // EINTR leaves a non-blocking connect running, like EINPROGRESS.
    if (errno != EINPROGRESS && errno != EINTR)
        return fail (Result::refused, errno);

    // If the wait ends without the socket becoming writable, that outcome is returned with
    // errorNumber as it stands after the wait; failures are reported as refused.
    if (const auto ended = awaitReady (SocketWait::Direction::write, deadline, stop, Result::refused))
        return fail (*ended, errorNumber);

    return connectionResult();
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

TcpConnection::IoStep TcpConnection::sendSome (const char* data, std::size_t length, std::size_t& moved)
{
    // MSG_NOSIGNAL stops a send to a closed peer from raising SIGPIPE. EINTR counts as zero bytes
    // moved, so the caller simply tries again.
    const auto sent = ::send (descriptor, data, length, MSG_NOSIGNAL);
    if (sent >= 0 || errno == EINTR)
    {
        moved = sent > 0 ? static_cast<std::size_t> (sent) : 0;
        return IoStep::moved;
    }

    if (errno == EAGAIN || errno == EWOULDBLOCK)
        return IoStep::wouldBlock;

    errorNumber = errno;
    return IoStep::failed;
}

TcpConnection::IoStep TcpConnection::receiveSome (char* buffer, std::size_t length, std::size_t& moved)
{
    const auto got = ::recv (descriptor, buffer, length, 0);
    if (got > 0)
    {
        moved = static_cast<std::size_t> (got);
        return IoStep::moved;
    }

    // recv returns 0 only when the peer has closed its side.
    if (got == 0)
        return IoStep::closed;

    // Here EINTR counts as wouldBlock, whereas sendSome reports it as moved with zero bytes.
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
        return IoStep::wouldBlock;

    errorNumber = errno;
    return IoStep::failed;
}

int TcpConnection::systemCodeFor (Result result)
{
    // These are codes for results that have no system error of their own: timedOut maps to
    // ETIMEDOUT, stopped to ECANCELED, and everything else to ENOTCONN.
    if (result == Result::timedOut)
        return ETIMEDOUT;
    return result == Result::stopped ? ECANCELED : ENOTCONN;
}

void TcpConnection::close()
{
    if (descriptor >= 0)
        ::close (static_cast<int> (descriptor));

    // Resetting the descriptor makes a second close do nothing.
    descriptor = -1;
}
} // namespace QRV::Platform
