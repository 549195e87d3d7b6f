/*
 * The constructor binds a non-blocking listener and then either starts a worker thread or, for
 * notAccepting, fills the accept queue and starts none. The worker polls the listener and every
 * connection for up to 2 ms, services the existing connections, then accepts new ones. A
 * connection reads until a blank line ends the request headers; unless the server is silent, it
 * then sends the reply when due and shuts down its sending side. Only the worker touches the
 * connections list; counters and recorded requests are shared with test threads under the mutex,
 * and changed wakes waitForRequests.
 */
#include "support/LoopbackServer.h"

#include <algorithm>

namespace QrvTest
{
namespace
{
    using Clock = std::chrono::steady_clock;
    constexpr int pollStepMs = 2;
}

LoopbackServer::LoopbackServer (Options serverOptions)
    : options (std::move (serverOptions)), listener (TestSocket::Kind::tcp)
{
    const auto notAccepting = options.behaviour == Behaviour::notAccepting;
    if (! listener.setNonBlocking() || ! listener.bind (options.address, options.port)
        || ! listener.listen (notAccepting ? 0 : 64))
    {
        // On any failure the listener is closed, so isListening reports false and port stays 0,
        // and no thread is started.
        listener.close();
        return;
    }

    boundPort = listener.localPort();

    if (notAccepting)
        fillBacklog();
    else
        thread = std::thread ([this] { run(); });
}

LoopbackServer::~LoopbackServer()
{
    stopping.store (true);
    // Joinable only when the worker was started, which is not the case for notAccepting or a
    // failed bind.
    if (thread.joinable())
        thread.join();
}

void LoopbackServer::fillBacklog()
{
    // With a backlog of 0 one connection fills the accept queue; the kernel
    // then drops further SYNs, so other connects neither succeed nor fail.
    backlogFiller = TestSocket (TestSocket::Kind::tcp);
    backlogFiller.connect (options.address, boundPort);
}

int LoopbackServer::closedPort()
{
    TestSocket socket (TestSocket::Kind::tcp);
    // The kernel picks a free port for a socket that is bound but never listens, so connects to it
    // are refused; 0 when the bind fails.
    return socket.bind ("127.0.0.1", 0) ? socket.localPort() : 0;
}

//==============================================================================
void LoopbackServer::run()
{
    while (! stopping.load())
    {
        std::vector<const TestSocket*> watched { &listener };
        for (const auto& connection : connections)
            watched.push_back (&connection.socket);

        // The 2 ms cap also bounds how late stopping is noticed and how late a due send goes out,
        // because serviceAll runs after every wait whether or not anything became readable.
        TestSocket::waitUntilReadable (watched, pollStepMs);
        serviceAll();
        acceptPending();
    }
}

void LoopbackServer::serviceAll()
{
    for (auto it = connections.begin(); it != connections.end();)
    {
        if (serviceConnection (*it))
        {
            ++it;
            continue;
        }

        // erase returns the next iterator, so no connection is skipped; openNow drops under the
        // lock that the readers of the counters take.
        it = connections.erase (it);
        const std::lock_guard<std::mutex> guard (mutex);
        --openNow;
    }
}

void LoopbackServer::acceptPending()
{
    for (;;)
    {
        // Repeats until the non-blocking accept finds nothing pending, so a burst of connects is
        // taken in one pass.
        auto socket = listener.accept();
        if (! socket.isOpen() || ! socket.setNonBlocking())
            return;

        // A client that closed one connection before making this one has its
        // close queued ahead of it: take it first, so that the two don't
        // count as open at once.
        serviceAll();

        Connection connection;
        connection.socket = std::move (socket);
        connection.accepted = Clock::now();
        connections.push_back (std::move (connection));

        const std::lock_guard<std::mutex> guard (mutex);
        ++accepted;
        // For example, with one connection open a second makes openNow 2, and mostOpen becomes 2
        // if it was 1.
        mostOpen = std::max (mostOpen, ++openNow);
    }
}

bool LoopbackServer::serviceConnection (Connection& connection)
{
    // Reading comes first: a peer that closed or failed ends the connection before anything is
    // sent to it.
    if (! readFrom (connection))
        return false;

    // Caps every connection's life at holdLimitMs (20000) from acceptance; without it a silent
    // connection would stay open forever.
    if (Clock::now() - connection.accepted > std::chrono::milliseconds (holdLimitMs))
        return false;

    if (connection.complete && ! connection.replyDone && options.behaviour != Behaviour::silent)
        sendDue (connection);

    return true;
}

bool LoopbackServer::readFrom (Connection& connection)
{
    char buffer[4096];
    for (;;)
    {
        const auto got = connection.socket.receive (buffer, sizeof (buffer));
        if (got == TestSocket::wouldBlock)
            return true;
        // 0 is the peer's orderly close; a negative value is an error other than would-block.
        if (got <= 0)
            return false;

        connection.received.append (buffer, static_cast<std::size_t> (got));
        // The whole buffer is searched, so a header terminator split across two reads still
        // counts; the complete flag records each request once, and bodies are not waited for.
        if (! connection.complete && connection.received.find ("\r\n\r\n") != std::string::npos)
        {
            connection.complete = true;
            const auto now = Clock::now();
            // Only answer waits replyDelayMs; trickle starts at once and is then paced by
            // trickleIntervalMs after each byte.
            connection.nextSend = options.behaviour == Behaviour::answer
                                      ? now + std::chrono::milliseconds (options.replyDelayMs)
                                      : now;

            const std::lock_guard<std::mutex> guard (mutex);
            // The request holds what had arrived by the terminator's read, so bytes that come
            // later on the same connection are not in it.
            received.push_back ({ connection.received, now });
            changed.notify_all();
        }
    }
}

void LoopbackServer::sendDue (Connection& connection)
{
    if (Clock::now() < connection.nextSend)
        return;

    const auto& reply = options.reply;
    // Trickle sends one byte per call, the other modes the whole remainder; a partial send leaves
    // the rest for a later pass. For example, the default 59-byte reply trickled at 50 ms takes
    // about 2.9 s: the first byte goes at once, then 58 waits.
    const auto wanted = options.behaviour == Behaviour::trickle ? std::min<std::size_t> (1, reply.size() - connection.sent)
                                                                : reply.size() - connection.sent;
    const auto sent = connection.socket.send (reply.data() + connection.sent, wanted);
    if (sent > 0)
        connection.sent += static_cast<std::size_t> (sent);

    connection.nextSend = Clock::now() + std::chrono::milliseconds (options.trickleIntervalMs);

    if (connection.sent >= reply.size())
    {
        // The client gets end-of-stream here; the socket stays in the list until the client closes
        // and readFrom sees 0, or until the hold limit passes.
        connection.socket.shutdownSending();
        connection.replyDone = true;
    }
}

//==============================================================================
std::vector<LoopbackServer::Request> LoopbackServer::requests() const
{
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

bool LoopbackServer::waitForRequests (std::size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> guard (mutex);
    // The predicate is checked before waiting, so a count already reached returns true at once;
    // false means the time ran out.
    return changed.wait_for (guard, std::chrono::milliseconds (timeoutMs), [&] { return received.size() >= count; });
}
} // namespace QrvTest
