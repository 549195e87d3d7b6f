/*
 * Implements a non-blocking IPv4 UDP socket on POSIX. open creates the descriptor, optionally with
 * broadcast allowed, and tryBind binds it to every local address on one port, telling a taken port
 * apart from other failures. sendTo and receive each move one whole datagram, and close releases
 * the descriptor. Addresses cross this interface in host byte order, and socketAddress converts
 * them. A descriptor of -1 means not open: sendTo and receive then report notOpen.
 */
#include "platform/UdpSocket.h"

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
    // Converts both values to network byte order; the port is cut to 16 bits, so callers pass 0 to
    // 65535.
    sockaddr_in socketAddress (std::uint32_t hostOrderAddress, int port)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons (static_cast<std::uint16_t> (port));
        address.sin_addr.s_addr = htonl (hostOrderAddress);
        return address;
    }
}

UdpSocket::Result UdpSocket::open (bool allowBroadcast)
{
    // Closing first means reopening never leaks an earlier descriptor.
    close();
    // With non-blocking mode, receive returns wouldBlock instead of waiting, and close-on-exec
    // keeps the descriptor out of programs started later.
    descriptor = ::socket (AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return fail (Result::socketFailed, errno);

    const int on = 1;
    if (allowBroadcast && ::setsockopt (descriptor, SOL_SOCKET, SO_BROADCAST, &on, sizeof (on)) != 0)
    {
        // errno is saved before close, whose system call may overwrite it.
        const int error = errno;
        close();
        return fail (Result::socketFailed, error);
    }
    return Result::ok;
}

bool UdpSocket::makePortExclusive (int&)
{
    // Nothing to do: without SO_REUSEADDR the port is this socket's alone.
    return true;
}

UdpSocket::BindStep UdpSocket::tryBind (int port, int& error)
{
    const auto local = socketAddress (INADDR_ANY, port);
    if (::bind (static_cast<int> (descriptor), reinterpret_cast<const sockaddr*> (&local), sizeof (local)) == 0)
        return BindStep::bound;
    error = errno;
    // Only EADDRINUSE counts as busy, so the caller can try another port rather than give up.
    return error == EADDRINUSE ? BindStep::busy : BindStep::failed;
}

int UdpSocket::systemCodeFor (Result result)
{
    return result == Result::notOpen ? EBADF : EINVAL;
}

UdpSocket::Result UdpSocket::readyForErrorOnly()
{
    return fail (Result::receiveFailed, EIO);
}

UdpSocket::Result UdpSocket::sendTo (std::uint32_t hostOrderAddress, int port, const void* bytes, std::size_t size)
{
    if (descriptor < 0)
        return fail (Result::notOpen, EBADF);

    const auto destination = socketAddress (hostOrderAddress, port);
    // MSG_NOSIGNAL keeps a failed send from raising SIGPIPE.
    const auto sent = ::sendto (descriptor, bytes, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*> (&destination),
                                sizeof (destination));
    // A datagram must leave whole, so a short send is a failure, reported as EMSGSIZE.
    if (sent < 0 || static_cast<std::size_t> (sent) != size)
        return fail (Result::sendFailed, sent < 0 ? errno : EMSGSIZE);
    return Result::ok;
}

UdpSocket::Result UdpSocket::receive (std::string& bytes, std::size_t maxBytes, std::uint32_t& senderHostOrder)
{
    bytes.clear();
    if (descriptor < 0)
        return fail (Result::notOpen, EBADF);

    // The buffer holds at least one byte so data() is usable, but recvfrom is still limited to
    // maxBytes.
    std::string buffer (std::max<std::size_t> (maxBytes, 1), '\0');
    sockaddr_in sender {};
    socklen_t senderLength = sizeof (sender);
    const auto got = ::recvfrom (descriptor, buffer.data(), maxBytes, 0, reinterpret_cast<sockaddr*> (&sender), &senderLength);
    if (got < 0)
    {
        // An interrupted call is treated like an empty queue, and the caller simply tries again
        // later.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return Result::wouldBlock;
        return fail (Result::receiveFailed, errno);
    }

    bytes.assign (buffer.data(), static_cast<std::size_t> (got));
    // A sender that is not IPv4 is reported as 0.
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
