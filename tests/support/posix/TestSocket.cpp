/*
 * Wraps an IPv4 TCP or UDP socket descriptor for tests. The calls report failure as bools or
 * sentinel values, not exceptions. send, receive and sendTo return a byte count, wouldBlock when
 * the call would wait or was interrupted, or failed on any other error. waitUntilReadable waits on
 * a set of sockets for incoming data.
 */
#include "support/TestSocket.h"

#include <cerrno>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace QrvTest
{
namespace
{
    sockaddr_in addressOf (const char* ip, int port)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons (static_cast<uint16_t> (port));
        ::inet_pton (AF_INET, ip, &address.sin_addr);
        return address;
    }

    // The handle holds the descriptor value, so converting back is a plain cast.
    int fd (std::intptr_t handle) { return static_cast<int> (handle); }

    // Reads errno right after the call, before anything else can change it.
    long outcome (ssize_t result)
    {
        if (result >= 0)
            return static_cast<long> (result);
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? TestSocket::wouldBlock : TestSocket::failed;
    }
} // namespace

TestSocket::TestSocket (Kind kind)
    : handle (::socket (AF_INET, (kind == Kind::udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0))
{
}

void TestSocket::close()
{
    if (isOpen())
        ::close (fd (handle));
    // handle is reset even if it was not open, so close may be called again.
    handle = invalid;
}

bool TestSocket::bind (const char* ip, int port)
{
    const auto address = addressOf (ip, port);
    return isOpen() && ::bind (fd (handle), reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
}

bool TestSocket::listen (int backlog) { return isOpen() && ::listen (fd (handle), backlog) == 0; }

bool TestSocket::connect (const char* ip, int port)
{
    const auto address = addressOf (ip, port);
    return isOpen() && ::connect (fd (handle), reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
}

bool TestSocket::setNonBlocking()
{
    // F_GETFL comes first so that adding O_NONBLOCK keeps the existing flags.
    const int flags = isOpen() ? ::fcntl (fd (handle), F_GETFL) : -1;
    return flags >= 0 && ::fcntl (fd (handle), F_SETFL, flags | O_NONBLOCK) == 0;
}

void TestSocket::resetOnClose()
{
    // Linger on with a zero timeout makes close send a reset instead of the normal end of stream,
    // so the peer sees the connection reset.
    const linger abortive { 1, 0 };
    ::setsockopt (fd (handle), SOL_SOCKET, SO_LINGER, &abortive, sizeof (abortive));
}

// Half-close: the peer reads end of stream, and this socket can still receive.
void TestSocket::shutdownSending() { ::shutdown (fd (handle), SHUT_WR); }

TestSocket TestSocket::accept()
{
    // The accepted socket blocks or not as the listener does.
    const int flags = ::fcntl (fd (handle), F_GETFL);
    const int extra = flags >= 0 && (flags & O_NONBLOCK) != 0 ? SOCK_NONBLOCK : 0;
    const int accepted = ::accept4 (fd (handle), nullptr, nullptr, SOCK_CLOEXEC | extra);
    // A failed accept gives a TestSocket holding invalid.
    return TestSocket (static_cast<std::intptr_t> (accepted < 0 ? invalid : accepted));
}

int TestSocket::localPort() const
{
    sockaddr_in local {};
    socklen_t length = sizeof (local);
    if (! isOpen() || ::getsockname (fd (handle), reinterpret_cast<sockaddr*> (&local), &length) != 0)
        return 0;
    return ntohs (local.sin_port);
}

long TestSocket::sendTo (const char* ip, int port, const void* data, std::size_t size) const
{
    const auto to = addressOf (ip, port);
    return outcome (::sendto (fd (handle), data, size, 0, reinterpret_cast<const sockaddr*> (&to), sizeof (to)));
}

long TestSocket::send (const void* data, std::size_t size) const
{
    // MSG_NOSIGNAL turns a send to a closed peer into failed instead of SIGPIPE.
    return outcome (::send (fd (handle), data, size, MSG_NOSIGNAL));
}

long TestSocket::receive (void* data, std::size_t size) const { return outcome (::recv (fd (handle), data, size, 0)); }

// ECONNREFUSED is the errno set by a connect to a port with no listener.
int TestSocket::refusedErrorNumber() { return ECONNREFUSED; }

// Returns when any socket is readable or the timeout passes, without saying which, so callers try
// each one. With an empty list it just sleeps for timeoutMs.
void TestSocket::waitUntilReadable (const std::vector<const TestSocket*>& sockets, int timeoutMs)
{
    std::vector<pollfd> watched;
    for (const auto* socket : sockets)
        watched.push_back ({ fd (socket->handle), POLLIN, 0 });
    ::poll (watched.data(), static_cast<nfds_t> (watched.size()), timeoutMs);
}
} // namespace QrvTest
