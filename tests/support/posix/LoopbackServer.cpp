/*
 * Provides a loopback TCP server for tests. It reads each connection until a blank line ends the
 * request headers, then acts on Options::behaviour, for example a delayed full reply, a
 * byte-at-a-time trickle, silence, or not accepting at all. One background thread polls a wake
 * pipe, the listener and every connection, and the destructor writes to the pipe to stop it. Only
 * that thread touches the connections. The recorded requests and the counters are shared with test
 * threads under mutex, and changed is signalled whenever a request completes.
 */
#include "support/LoopbackServer.h"

#include <algorithm>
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
    using Clock = std::chrono::steady_clock;
    // This is the poll timeout. It bounds how late a reply delay, a trickle step or the hold limit
    // is noticed when no socket is readable.
    constexpr int pollStepMs = 2;

    // Builds an IPv4 address with the port in network byte order. Port 0 lets bind choose a free
    // port.
    sockaddr_in loopbackAddress (int port, const char* text = "127.0.0.1")
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons (static_cast<uint16_t> (port));
        ::inet_pton (AF_INET, text, &address.sin_addr);
        return address;
    }

    // Reads back the port the kernel bound, which is 0 if getsockname fails.
    int boundPortOf (int descriptor)
    {
        sockaddr_in address {};
        socklen_t length = sizeof (address);
        if (::getsockname (descriptor, reinterpret_cast<sockaddr*> (&address), &length) != 0)
            return 0;
        return ntohs (address.sin_port);
    }
}

// If creating, binding or listening fails, the listener is set to -1 and no thread starts, so the
// server takes no connections.
LoopbackServer::LoopbackServer (Options serverOptions) : options (std::move (serverOptions))
{
    listener = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const auto address = loopbackAddress (options.port, options.address);
    const auto notAccepting = options.behaviour == Behaviour::notAccepting;

    if (listener < 0 || ::bind (listener, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0
        || ::listen (listener, notAccepting ? 0 : 64) != 0)
    {
        if (listener >= 0)
            ::close (listener);
        listener = -1;
        return;
    }

    // Needed when options.port is 0 and the kernel chose the port.
    boundPort = boundPortOf (listener);

    // The pipe lets the destructor interrupt a poll that is waiting. It is non-blocking, so the
    // stop write never stalls.
    int wake[2];
    if (::pipe2 (wake, O_CLOEXEC | O_NONBLOCK) == 0)
    {
        wakeReader = wake[0];
        wakeWriter = wake[1];
    }

    // In notAccepting mode there is no thread, so connections are never accepted or read.
    if (notAccepting)
        fillBacklog();
    else
        thread = std::thread ([this] { run(); });
}

// The thread is stopped before any descriptor is closed, because run keeps polling them until it
// sees the wake byte.
LoopbackServer::~LoopbackServer()
{
    if (thread.joinable())
    {
        const char stop = 's';
        [[maybe_unused]] const auto written = ::write (wakeWriter, &stop, 1);
        thread.join();
    }

    for (auto& connection : connections)
        ::close (connection.descriptor);

    // Only descriptors that were opened (>= 0) are closed.
    for (const auto descriptor : { listener, backlogFiller, wakeReader, wakeWriter })
        if (descriptor >= 0)
            ::close (descriptor);
}

void LoopbackServer::fillBacklog()
{
    // With a backlog of 0 one connection fills the accept queue; the kernel
    // then drops further SYNs, so other connects neither succeed nor fail.
    backlogFiller = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto address = loopbackAddress (boundPort, options.address);
    if (backlogFiller >= 0)
        ::connect (backlogFiller, reinterpret_cast<const sockaddr*> (&address), sizeof (address));
}

// Finds a port with no listener. It binds a loopback socket to port 0 to learn a free port and
// closes it again, so connects there are refused unless something else takes the port in the
// meantime.
int LoopbackServer::closedPort()
{
    const int descriptor = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto address = loopbackAddress (0);
    int port = 0;
    if (descriptor >= 0 && ::bind (descriptor, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0)
        port = boundPortOf (descriptor);
    if (descriptor >= 0)
        ::close (descriptor);
    return port;
}

//==============================================================================
void LoopbackServer::run()
{
    for (;;)
    {
        // The list is rebuilt on every pass because connections come and go. Entry 0 is the wake
        // pipe, which the stop check below depends on.
        std::vector<pollfd> watched { { wakeReader, POLLIN, 0 }, { listener, POLLIN, 0 } };
        for (const auto& connection : connections)
            watched.push_back ({ connection.descriptor, POLLIN, 0 });

        ::poll (watched.data(), static_cast<nfds_t> (watched.size()), pollStepMs);
        // Any byte on the wake pipe ends the thread. The destructor closes the connections that
        // remain.
        if ((watched[0].revents & POLLIN) != 0)
            return;

        // Every connection is serviced on every pass, readable or not, because reply delays and
        // trickle steps fall due by time.
        serviceAll();
        acceptPending();
    }
}

// Drops each connection that serviceConnection rejects, closing it and lowering openNow under the
// lock. erase returns the next element, so iteration goes on.
void LoopbackServer::serviceAll()
{
    for (auto it = connections.begin(); it != connections.end();)
    {
        if (serviceConnection (*it))
        {
            ++it;
            continue;
        }

        ::close (it->descriptor);
        it = connections.erase (it);
        const std::lock_guard<std::mutex> guard (mutex);
        --openNow;
    }
}

void LoopbackServer::acceptPending()
{
    for (;;)
    {
        // The listener is non-blocking, so the loop takes every pending connection and stops at
        // EAGAIN or any other error.
        const int descriptor = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor < 0)
            return;

        // A client that closed one connection before making this one has its
        // close queued ahead of it: take it first, so that the two don't
        // count as open at once.
        serviceAll();

        Connection connection;
        connection.descriptor = descriptor;
        connection.accepted = Clock::now();
        connections.push_back (connection);

        // mostOpen keeps the peak of openNow. For example, two connections open together give 2,
        // and it stays 2 after one of them closes.
        const std::lock_guard<std::mutex> guard (mutex);
        ++accepted;
        mostOpen = std::max (mostOpen, ++openNow);
    }
}

// A connection is kept while the peer has it open and it is within holdLimitMs of being accepted.
// False tells serviceAll to close it. A reply starts only after the request headers are complete.
bool LoopbackServer::serviceConnection (Connection& connection)
{
    if (! readFrom (connection))
        return false;

    if (Clock::now() - connection.accepted > std::chrono::milliseconds (holdLimitMs))
        return false;

    if (connection.complete && ! connection.replyDone && options.behaviour != Behaviour::silent)
        sendDue (connection);

    return true;
}

// Drains all available input without blocking. It returns false when the peer has closed or on a
// real error, and true once nothing more is ready.
bool LoopbackServer::readFrom (Connection& connection)
{
    char buffer[4096];
    for (;;)
    {
        const auto got = ::recv (connection.descriptor, buffer, sizeof (buffer), MSG_DONTWAIT);
        if (got == 0)
            return false;
        if (got < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;

        connection.received.append (buffer, static_cast<std::size_t> (got));
        // The end of the headers is detected once per connection. Later bytes are still appended
        // but record no new request.
        if (! connection.complete && connection.received.find ("\r\n\r\n") != std::string::npos)
        {
            connection.complete = true;
            const auto now = Clock::now();
            // answer waits replyDelayMs before its first send; the other behaviours may send at
            // once.
            connection.nextSend = options.behaviour == Behaviour::answer
                                      ? now + std::chrono::milliseconds (options.replyDelayMs)
                                      : now;

            const std::lock_guard<std::mutex> guard (mutex);
            // Records a copy of the bytes received so far, then wakes waitForRequests.
            received.push_back ({ connection.received, now });
            changed.notify_all();
        }
    }
}

// When nextSend is due, sends the rest of the reply, or one byte in trickle mode, and sets the
// next send trickleIntervalMs later. For example, a 5-byte trickled reply takes five due sends.
// After the last byte, SHUT_WR marks the end of the reply, and the socket stays open until the
// client closes or the hold limit passes.
void LoopbackServer::sendDue (Connection& connection)
{
    if (Clock::now() < connection.nextSend)
        return;

    const auto& reply = options.reply;
    const auto wanted = options.behaviour == Behaviour::trickle ? std::min<std::size_t> (1, reply.size() - connection.sent)
                                                                : reply.size() - connection.sent;
    // MSG_NOSIGNAL stops a closed peer from raising SIGPIPE. A failed or short send is tried again
    // at the next due time.
    const auto sent = ::send (connection.descriptor, reply.data() + connection.sent, wanted, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent > 0)
        connection.sent += static_cast<std::size_t> (sent);

    connection.nextSend = Clock::now() + std::chrono::milliseconds (options.trickleIntervalMs);

    if (connection.sent >= reply.size())
    {
        ::shutdown (connection.descriptor, SHUT_WR);
        connection.replyDone = true;
    }
}

//==============================================================================
std::vector<LoopbackServer::Request> LoopbackServer::requests() const
{
    // Returns a copy, so callers can use it without holding the lock.
    const std::lock_guard<std::mutex> guard (mutex);
    return received;
}

std::size_t LoopbackServer::connectionsAccepted() const
{
    const std::lock_guard<std::mutex> guard (mutex);
    return accepted;
}

std::size_t LoopbackServer::mostOpenAtOnce() const
{
    const std::lock_guard<std::mutex> guard (mutex);
    return mostOpen;
}

// Waits until at least count requests have complete headers, and returns false on timeout. The
// predicate also guards against spurious wakeups.
bool LoopbackServer::waitForRequests (std::size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> guard (mutex);
    return changed.wait_for (guard, std::chrono::milliseconds (timeoutMs), [&] { return received.size() >= count; });
}
} // namespace QrvTest
