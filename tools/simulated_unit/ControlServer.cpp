/*
 * Runs a line-based command channel on loopback: start() opens a nonblocking listener, reads back
 * the bound port and starts one thread that polls the listener and every client together. Client
 * bytes are buffered until a newline, and each complete line goes through the commands, with its
 * reply written back whole before the next line runs. Only that thread touches the client list.
 * stop() joins it, and the join returns once the shared stop flag ends the loop.
 */
#include "ControlServer.h"

#include "Ipv4.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace SimUnit
{
namespace
{
constexpr int pollStepMs = 50;
constexpr std::uint32_t loopback = 0x7f000001u;
} // namespace

ControlServer::ControlServer (int port, ControlCommands& commandSet, const StopFlag& stop)
    : requestedPort (port), commands (commandSet), stopFlag (stop)
{
}

ControlServer::~ControlServer() { stop(); }

bool ControlServer::start (std::string& error)
{
    listener.reset (::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (! listener.isValid())
    {
        error = std::string ("control socket: ") + std::strerror (errno);
        return false;
    }
    const int on = 1;
    ::setsockopt (listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof (on));

    // With port 0 the system picks a free port; getsockname below reads back the real one so that
    // port() can report it.
    const auto local = Ipv4::makeSocketAddress (loopback, requestedPort);
    if (::bind (listener.get(), reinterpret_cast<const sockaddr*> (&local), sizeof (local)) != 0
        || ::listen (listener.get(), 8) != 0)
    {
        error = "control bind to " + Ipv4::format (local) + ": " + std::strerror (errno);
        return false;
    }

    sockaddr_in bound {};
    socklen_t length = sizeof (bound);
    ::getsockname (listener.get(), reinterpret_cast<sockaddr*> (&bound), &length);
    boundPort = Ipv4::portOf (bound);

    thread = std::thread ([this] { run(); });
    return true;
}

void ControlServer::stop()
{
    if (thread.joinable())
        thread.join();
    clients.clear();
    listener.reset();
}

void ControlServer::run()
{
    while (! stopFlag.isRequested())
    {
        std::vector<pollfd> entries;
        entries.push_back ({ listener.get(), POLLIN, 0 });
        for (const auto& client : clients)
            entries.push_back ({ client.socket.get(), POLLIN, 0 });

        // The 50 ms timeout bounds how late a stop request is noticed; timeouts and poll errors
        // just start a new round.
        if (::poll (entries.data(), entries.size(), pollStepMs) <= 0)
            continue;

        // Serve clients before accepting, so indices still match the poll entries.
        for (std::size_t i = clients.size(); i-- > 0;)
            if (entries[i + 1].revents != 0 && ! serveClient (clients[i]))
                clients.erase (clients.begin() + static_cast<std::ptrdiff_t> (i));

        if (entries[0].revents != 0)
            acceptClient();
    }
}

void ControlServer::acceptClient()
{
    SocketHandle socket (::accept4 (listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    // Beyond maxClients the accepted socket is closed when its handle leaves scope, so the ninth
    // connection is dropped at once.
    if (! socket.isValid() || clients.size() >= maxClients)
        return;

    // A client that stops reading must not stall the unit for long.
    timeval timeout { 5, 0 };
    ::setsockopt (socket.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof (timeout));

    Client client;
    client.socket = std::move (socket);
    clients.push_back (std::move (client));
}

bool ControlServer::serveClient (Client& client)
{
    char buffer[8192];
    const auto got = ::recv (client.socket.get(), buffer, sizeof (buffer), MSG_DONTWAIT);
    if (got == 0)
        return false;
    // Transient errors keep the client; any other error, or an orderly close (0), drops it.
    if (got < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;

    client.pending.append (buffer, static_cast<std::size_t> (got));

    // Several lines that arrived together are answered in order; a partial tail stays in pending
    // for the next read.
    for (auto newline = client.pending.find ('\n'); newline != std::string::npos; newline = client.pending.find ('\n'))
    {
        const auto line = client.pending.substr (0, newline);
        client.pending.erase (0, newline + 1);
        if (! sendAll (client.socket.get(), commands.execute (line)))
            return false;
        if (stopFlag.isRequested())
            return true;
    }
    // A tail with no newline longer than maxLineBytes (1 MiB) drops the client, so unterminated
    // input cannot grow without bound.
    return client.pending.size() <= maxLineBytes;
}

bool ControlServer::sendAll (int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size())
    {
        // With the 5 s send timeout, a stalled reader makes send fail and the client is dropped;
        // MSG_NOSIGNAL returns an error instead of raising SIGPIPE.
        const auto sent = ::send (fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        done += static_cast<std::size_t> (sent);
    }
    return true;
}

} // namespace SimUnit
