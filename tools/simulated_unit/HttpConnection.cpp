/*
 * Serves one connection on the caller's thread. run() reads the request head and records it even
 * when incomplete. It then either holds the connection silently, or builds the answer through
 * UnitPages, waits out any configured delay, sends the answer whole or byte by byte, and closes.
 * Each wait is cut into 50 ms polls so that the shared stop request ends it promptly.
 */
#include "HttpConnection.h"

#include "Ipv4.h"

#include <cerrno>
#include <chrono>
#include <utility>

#include <poll.h>
#include <sys/socket.h>

namespace SimUnit
{
namespace
{
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::size_t maxRequestBytes = 16384;
constexpr auto requestTimeout = milliseconds (5000);
constexpr auto silentHoldLimit = milliseconds (30000);
constexpr auto drainLimit = milliseconds (1000);
constexpr int pollStepMs = 50;

/** Waits up to one poll step; 1 readable, 0 nothing yet, -1 error. */
int waitReadable (int fd)
{
    pollfd entry { fd, POLLIN, 0 };
    const int result = ::poll (&entry, 1, pollStepMs);
    // An interrupted poll counts as nothing ready, so callers simply wait again.
    if (result < 0)
        return errno == EINTR ? 0 : -1;
    return result > 0 ? 1 : 0;
}
} // namespace

HttpConnection::HttpConnection (SocketHandle connected, const sockaddr_in& peerAddress, Services serviceSet)
    : socket (std::move (connected)), peer (peerAddress), services (serviceSet)
{
}

void HttpConnection::run()
{
    std::string request;
    const bool complete = readRequest (request);
    services.record.add (RequestRecord::Kind::http, Ipv4::format (peer), request);

    // A head that never completed is still recorded but gets no answer, and its peer is not noted.
    if (! complete)
    {
        closeGracefully();
        return;
    }

    services.state.noteHttpPeer (Ipv4::hostOrderOf (peer));

    if (services.faults.silence() == FaultSettings::Silence::all)
    {
        holdUntilPeerCloses();
        return;
    }

    const auto answer = services.pages.respond (request);

    const int delayMs = services.faults.httpDelayMs();
    if (delayMs > 0 && services.stop.waitFor (milliseconds (delayMs)))
        return;

    sendAnswer (answer);
    closeGracefully();
}

bool HttpConnection::readRequest (std::string& request)
{
    const auto deadline = Clock::now() + requestTimeout;
    char buffer[4096];

    // Only the head up to the blank line is awaited, and no body is read; the size is checked
    // before each recv, so a request can exceed 16384 bytes by up to one 4096-byte read.
    while (request.find ("\r\n\r\n") == std::string::npos)
    {
        if (request.size() >= maxRequestBytes || Clock::now() >= deadline || services.stop.isRequested())
            return false;

        const int ready = waitReadable (socket.get());
        if (ready < 0)
            return false;
        if (ready == 0)
            continue;

        const auto got = ::recv (socket.get(), buffer, sizeof (buffer), 0);
        if (got <= 0)
            return false;
        request.append (buffer, static_cast<std::size_t> (got));
    }
    return true;
}

void HttpConnection::holdUntilPeerCloses()
{
    const auto deadline = Clock::now() + silentHoldLimit;
    char buffer[1024];

    while (Clock::now() < deadline && ! services.stop.isRequested())
    {
        const int ready = waitReadable (socket.get());
        if (ready < 0)
            return;
        // Input is read and discarded so the peer can keep sending; end of stream, an error or the
        // 30 s limit ends the hold.
        if (ready > 0 && ::recv (socket.get(), buffer, sizeof (buffer), 0) <= 0)
            return;
    }
}

void HttpConnection::sendAnswer (const std::string& answer)
{
    const int trickleMs = services.faults.trickleMs();
    if (trickleMs <= 0)
    {
        sendAll (answer.data(), answer.size());
        return;
    }

    for (std::size_t i = 0; i < answer.size(); ++i)
    {
        // Example: a 100-byte answer at 10 ms per byte waits 99 times, about one second in all,
        // and no wait comes before the first byte.
        if (i > 0 && services.stop.waitFor (milliseconds (trickleMs)))
            return;
        if (! sendAll (answer.data() + i, 1))
            return;
    }
}

bool HttpConnection::sendAll (const char* data, std::size_t size)
{
    while (size > 0)
    {
        const auto sent = ::send (socket.get(), data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t> (sent);
    }
    return true;
}

void HttpConnection::closeGracefully()
{
    // Closing with unread input would send a reset that can overtake the answer.
    ::shutdown (socket.get(), SHUT_WR);

    // Waits at most one second for the peer to close after the half-close; the handle is released
    // either way.
    const auto deadline = Clock::now() + drainLimit;
    char buffer[1024];
    while (Clock::now() < deadline)
    {
        const int ready = waitReadable (socket.get());
        if (ready < 0)
            break;
        if (ready > 0 && ::recv (socket.get(), buffer, sizeof (buffer), 0) <= 0)
            break;
    }
    socket.reset();
}

} // namespace SimUnit
