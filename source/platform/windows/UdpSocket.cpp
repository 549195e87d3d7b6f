/*
 * Implements UdpSocket on Windows over Winsock. open gets a non-blocking IPv4 datagram socket
 * together with the Winsock session that keeps the library started, can allow broadcast, and stops
 * port-unreachable reports from failing receives. Binding is split into makePortExclusive and
 * tryBind, and tryBind's busy or failed answer lets the caller tell a taken port from any other
 * error. sendTo and receive work on the open descriptor, and close gives back both the socket and
 * the session. open calls close first, so reopening drops any earlier socket.
 */
#include "platform/UdpSocket.h"

#include "platform/windows/WindowsHeaders.h"
#include "platform/windows/WinsockSession.h"

#include <algorithm>

namespace QRV::Platform
{
namespace
{
    // Builds an IPv4 address from host-order values and turns both address and port into network
    // order here, so callers pass plain numbers.
    sockaddr_in socketAddress (std::uint32_t hostOrderAddress, int port)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons (static_cast<u_short> (port));
        address.sin_addr.s_addr = htonl (hostOrderAddress);
        return address;
    }

    // The descriptor is kept as an intptr_t so the shared header needs no Winsock types; a
    // negative value means no socket.
    SOCKET handleOf (std::intptr_t descriptor) { return static_cast<SOCKET> (descriptor); }

    // Windows turns an ICMP "port unreachable" for an earlier send into a
    // failed recvfrom (WSAECONNRESET); a search listening for replies must
    // not end over a host that had nothing on the port.
    void ignoreUnreachableReports (SOCKET handle)
    {
        // FALSE turns the reporting off. The result is not checked, so a system that refuses keeps
        // the reports, and receive then answers wouldBlock for them.
        BOOL report = FALSE;
        DWORD returned = 0;
        ::WSAIoctl (handle, SIO_UDP_CONNRESET, &report, sizeof (report), nullptr, 0, &returned, nullptr, nullptr);
    }

    // While another socket holds the port, bind answers WSAEADDRINUSE, or
    // WSAEACCES when that socket holds it exclusively.
    bool isPortBusy (int error) { return error == WSAEADDRINUSE || error == WSAEACCES; }
}

UdpSocket::Result UdpSocket::open (bool allowBroadcast)
{
    // Closing first drops the socket and session of any earlier open, so descriptor is -1 if the
    // open below fails.
    close();
    auto opened = WinsockSession::openNonBlocking (SOCK_DGRAM, IPPROTO_UDP);
    if (opened.handle < 0)
        return fail (Result::socketFailed, opened.error);

    descriptor = opened.handle;
    // The session is held beside the socket so Winsock stays started until close gives up both.
    socketLayer = std::move (opened.session);
    const auto handle = handleOf (descriptor);

    const BOOL on = TRUE;
    if (allowBroadcast
        && ::setsockopt (handle, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*> (&on), sizeof (on)) != 0)
    {
        // The error is read before close, because closesocket could overwrite it.
        const int error = ::WSAGetLastError();
        close();
        return fail (Result::socketFailed, error);
    }

    ignoreUnreachableReports (handle);
    return Result::ok;
}

bool UdpSocket::makePortExclusive (int& error)
{
    // Without it, a later socket with SO_REUSEADDR could take the port over.
    const BOOL on = TRUE;
    if (::setsockopt (handleOf (descriptor), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*> (&on),
                      sizeof (on))
        == 0)
        return true;
    error = ::WSAGetLastError();
    return false;
}

UdpSocket::BindStep UdpSocket::tryBind (int port, int& error)
{
    const auto local = socketAddress (INADDR_ANY, port);
    // Binds to every local interface (INADDR_ANY) on the given port.
    if (::bind (handleOf (descriptor), reinterpret_cast<const sockaddr*> (&local), sizeof (local)) == 0)
        return BindStep::bound;
    error = ::WSAGetLastError();
    // busy tells the caller that another socket holds the port, as distinct from any other bind
    // failure.
    return isPortBusy (error) ? BindStep::busy : BindStep::failed;
}

int UdpSocket::systemCodeFor (Result result)
{
    // Gives the Winsock code for results that come with no system error: notOpen maps to
    // WSAENOTSOCK and every other result to WSAEINVAL.
    return result == Result::notOpen ? WSAENOTSOCK : WSAEINVAL;
}

UdpSocket::Result UdpSocket::readyForErrorOnly()
{
    // What ended the wait shows when recvfrom is called.
    return Result::ok;
}

UdpSocket::Result UdpSocket::sendTo (std::uint32_t hostOrderAddress, int port, const void* bytes, std::size_t size)
{
    if (descriptor < 0)
        return fail (Result::notOpen, WSAENOTSOCK);
    // 65507 is the largest UDP payload over IPv4 (65535 less the 20-byte IP and 8-byte UDP
    // headers), so larger sends are refused before the call.
    if (size > 65507)
        return fail (Result::sendFailed, WSAEMSGSIZE);

    const auto destination = socketAddress (hostOrderAddress, port);
    const auto sent = ::sendto (handleOf (descriptor), static_cast<const char*> (bytes), static_cast<int> (size), 0,
                                reinterpret_cast<const sockaddr*> (&destination), sizeof (destination));
    if (sent == SOCKET_ERROR)
        return fail (Result::sendFailed, ::WSAGetLastError());
    // A partial send counts as failure and is reported as a size error.
    if (static_cast<std::size_t> (sent) != size)
        return fail (Result::sendFailed, WSAEMSGSIZE);
    return Result::ok;
}

UdpSocket::Result UdpSocket::receive (std::string& bytes, std::size_t maxBytes, std::uint32_t& senderHostOrder)
{
    bytes.clear();
    if (descriptor < 0)
        return fail (Result::notOpen, WSAENOTSOCK);

    // The buffer is clamped to 1..65536 bytes so it is never empty, while the read length stays
    // min(maxBytes, capacity). For example, maxBytes 100000 reads at most 65536 bytes, and
    // maxBytes 0 reads nothing but still uses up the datagram.
    const auto capacity = std::min<std::size_t> (std::max<std::size_t> (maxBytes, 1), 65536);
    std::string buffer (capacity, '\0');
    sockaddr_in sender {};
    int senderLength = sizeof (sender);
    auto got = ::recvfrom (handleOf (descriptor), buffer.data(), static_cast<int> (std::min (maxBytes, capacity)), 0,
                           reinterpret_cast<sockaddr*> (&sender), &senderLength);
    if (got == SOCKET_ERROR)
    {
        // WSAEWOULDBLOCK (nothing queued), WSAEINTR and WSAECONNRESET all come back as wouldBlock,
        // so the caller simply tries again later.
        const int error = ::WSAGetLastError();
        // A longer datagram fills the buffer and reports WSAEMSGSIZE; the
        // rest is lost, as on Linux.
        if (error == WSAEMSGSIZE)
            got = static_cast<int> (std::min (maxBytes, capacity));
        else if (error == WSAEWOULDBLOCK || error == WSAEINTR || error == WSAECONNRESET)
            return Result::wouldBlock;
        else
            return fail (Result::receiveFailed, error);
    }

    bytes.assign (buffer.data(), static_cast<std::size_t> (got));
    // A sender that is not IPv4 is reported as address 0.
    senderHostOrder = sender.sin_family == AF_INET ? ntohl (sender.sin_addr.s_addr) : 0;
    return Result::ok;
}

void UdpSocket::close()
{
    // close can be called any number of times and always leaves descriptor at -1 with the session
    // reference dropped.
    if (descriptor >= 0)
        ::closesocket (handleOf (descriptor));
    descriptor = -1;
    socketLayer.reset();
}
} // namespace QRV::Platform
