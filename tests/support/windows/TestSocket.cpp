/*
 * Implements TestSocket on Winsock, keeping each SOCKET in an integer handle and mapping Windows
 * results onto the TestSocket values: toHandle turns INVALID_SOCKET into -1, outcome turns errors
 * into wouldBlock or failed, and receive turns a reset into closed. Winsock is started once before
 * the first socket is made. Addresses are IPv4, built from dotted text and a port.
 * waitUntilReadable polls several sockets at once, sleeping out the time when there is nothing to
 * poll.
 */
#include "support/TestSocket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace QrvTest
{
namespace
{
    // Winsock wants starting once per process before the first socket.
    void startWinsock()
    {
        // Runs the start once per process, on the first socket from any thread; the result is kept
        // only so that it runs.
        static const bool started = []
        {
            WSADATA data {};
            return ::WSAStartup (MAKEWORD (2, 2), &data) == 0;
        }();
        (void) started;
    }

    sockaddr_in addressOf (const char* ip, int port)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons (static_cast<u_short> (port));
        ::inet_pton (AF_INET, ip, &address.sin_addr);
        return address;
    }

    SOCKET sock (std::intptr_t handle) { return static_cast<SOCKET> (handle); }

    // A result other than SOCKET_ERROR is a byte count and passes through (a send of 10 bytes
    // gives 10); WSAEWOULDBLOCK, which a non-blocking socket reports when it can't proceed yet,
    // gives wouldBlock, and any other error gives failed.
    long outcome (int result)
    {
        if (result != SOCKET_ERROR)
            return static_cast<long> (result);
        return ::WSAGetLastError() == WSAEWOULDBLOCK ? TestSocket::wouldBlock : TestSocket::failed;
    }

    std::intptr_t toHandle (SOCKET socket)
    {
        return socket == INVALID_SOCKET ? std::intptr_t (-1) : static_cast<std::intptr_t> (socket);
    }
} // namespace

TestSocket::TestSocket (Kind kind)
{
    startWinsock();
    // Not inherited: a child process must not keep a test peer's port open.
    handle = toHandle (::WSASocketW (AF_INET, kind == Kind::udp ? SOCK_DGRAM : SOCK_STREAM,
                                     kind == Kind::udp ? IPPROTO_UDP : IPPROTO_TCP, nullptr, 0,
                                     WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
}

// handle is reset even when the socket was not open, so a second close does nothing.
void TestSocket::close()
{
    if (isOpen())
        ::closesocket (sock (handle));
    handle = invalid;
}

bool TestSocket::bind (const char* ip, int port)
{
    // Windows lets a second socket take a bound port unless told not to;
    // the tests' peers hold their ports as a POSIX socket does.
    BOOL exclusive = TRUE;
    ::setsockopt (sock (handle), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*> (&exclusive),
                  sizeof (exclusive));
    // Port 0 lets the system choose a free port, which localPort then reads back.
    const auto address = addressOf (ip, port);
    return isOpen() && ::bind (sock (handle), reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
}

bool TestSocket::listen (int backlog) { return isOpen() && ::listen (sock (handle), backlog) == 0; }

bool TestSocket::connect (const char* ip, int port)
{
    const auto address = addressOf (ip, port);
    // On a non-blocking socket connect reports WSAEWOULDBLOCK while the connection is still under
    // way, so this gives false then.
    return isOpen() && ::connect (sock (handle), reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
}

bool TestSocket::setNonBlocking()
{
    u_long on = 1;
    return isOpen() && ::ioctlsocket (sock (handle), FIONBIO, &on) == 0;
}

void TestSocket::resetOnClose()
{
    // Linger on with a time of 0 makes closesocket send a reset instead of an orderly close, so
    // the peer sees the connection reset.
    const linger abortive { 1, 0 };
    ::setsockopt (sock (handle), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*> (&abortive), sizeof (abortive));
}

// The peer then reads the end of the stream, while this side can still receive.
void TestSocket::shutdownSending() { ::shutdown (sock (handle), SD_SEND); }

TestSocket TestSocket::accept()
{
    // The accepted socket blocks or not as the listener does.
    return TestSocket (toHandle (::accept (sock (handle), nullptr, nullptr)));
}

// Gives 0 for a closed socket or a failed query; the port comes back in network byte order, hence
// ntohs.
int TestSocket::localPort() const
{
    sockaddr_in local {};
    int length = sizeof (local);
    if (! isOpen() || ::getsockname (sock (handle), reinterpret_cast<sockaddr*> (&local), &length) != 0)
        return 0;
    return ntohs (local.sin_port);
}

long TestSocket::sendTo (const char* ip, int port, const void* data, std::size_t size) const
{
    const auto to = addressOf (ip, port);
    return outcome (::sendto (sock (handle), static_cast<const char*> (data), static_cast<int> (size), 0,
                              reinterpret_cast<const sockaddr*> (&to), sizeof (to)));
}

long TestSocket::send (const void* data, std::size_t size) const
{
    return outcome (::send (sock (handle), static_cast<const char*> (data), static_cast<int> (size), 0));
}

long TestSocket::receive (void* data, std::size_t size) const
{
    // outcome only reads the error code, so WSAGetLastError still holds recv's error on the next
    // line.
    const auto got = outcome (::recv (sock (handle), static_cast<char*> (data), static_cast<int> (size), 0));
    // A reset ends the connection as the peer's close does.
    return got == failed && ::WSAGetLastError() == WSAECONNRESET ? closed : got;
}

// Winsock's own code for a refused connection, which is not the errno value POSIX uses.
int TestSocket::refusedErrorNumber() { return WSAECONNREFUSED; }

void TestSocket::waitUntilReadable (const std::vector<const TestSocket*>& sockets, int timeoutMs)
{
    std::vector<WSAPOLLFD> watched;
    for (const auto* socket : sockets)
        watched.push_back ({ sock (socket->handle), POLLRDNORM, 0 });
    // WSAPoll returns on the first readable socket or at the time-out; revents is not read, so
    // callers check the sockets themselves, and an empty list or a poll error waits out the same
    // time in Sleep.
    if (watched.empty() || ::WSAPoll (watched.data(), static_cast<ULONG> (watched.size()), timeoutMs) == SOCKET_ERROR)
        ::Sleep (static_cast<DWORD> (timeoutMs));
}
} // namespace QrvTest
