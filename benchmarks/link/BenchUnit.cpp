/*
 * Serves HTTP requests on a loopback port from one background thread, one connection at a time.
 * The constructor binds and starts the thread. run polls the listener in 20 ms steps so that
 * stopping is noticed. serve reads up to the blank line that ends the header, then records the
 * time and path under the mutex and wakes waitFor. It then sends an empty 200, half-closes and
 * drains the socket until the client closes.
 */
#include "BenchUnit.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
constexpr int pollStepMs = 20;
constexpr int requestDeadlineMs = 2000;
constexpr std::size_t maxRequestBytes = 8192;
const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

bool waitReadable (int descriptor, int timeoutMs)
{
    pollfd entry { descriptor, POLLIN, 0 };
    return ::poll (&entry, 1, timeoutMs) > 0;
}

// The path of "GET <path> HTTP/1.1".
std::string pathOf (const std::string& request)
{
    const auto start = request.find (' ');
    const auto end = start == std::string::npos ? start : request.find (' ', start + 1);
    // Example: "GET /knob?3/7 HTTP/1.1" gives "/knob?3/7"; a request with fewer than two spaces
    // gives an empty path.
    return end == std::string::npos ? std::string() : request.substr (start + 1, end - start - 1);
}
}

// The zeroed port asks the kernel for a free one, which getsockname reads back; on any failure
// listener stays -1, so isListening is false and no thread starts.
BenchUnit::BenchUnit()
{
    listener = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t length = sizeof (address);

    if (listener < 0 || ::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
        || ::listen (listener, 16) != 0 || ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length) != 0)
    {
        if (listener >= 0)
            ::close (listener);
        listener = -1;
        return;
    }

    boundPort = ntohs (address.sin_port);
    thread = std::thread ([this] { run(); });
}

// stopping is set before the join because run and serve check it at each 20 ms poll step; the
// listener is closed only once the thread is gone.
BenchUnit::~BenchUnit()
{
    stopping = true;
    if (thread.joinable())
        thread.join();
    if (listener >= 0)
        ::close (listener);
}

void BenchUnit::run()
{
    while (! stopping)
    {
        if (! waitReadable (listener, pollStepMs))
            continue;

        const int connection = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0)
        {
            serve (connection);
            ::close (connection);
            // Counted only after close, so a rising finishedCount tells the client its connection
            // is fully over.
            ++finished;
        }
    }
}

void BenchUnit::serve (int connection)
{
    std::string request;
    char buffer[2048];
    const auto deadline = Clock::now() + std::chrono::milliseconds (requestDeadlineMs);

    // Gives up without recording or replying if the peer closes, the 2 s deadline passes, or more
    // than 8192 bytes arrive without a blank line.
    while (request.find ("\r\n\r\n") == std::string::npos)
    {
        if (stopping || Clock::now() >= deadline || request.size() > maxRequestBytes)
            return;
        if (! waitReadable (connection, pollStepMs))
            continue;

        const auto got = ::recv (connection, buffer, sizeof (buffer), 0);
        if (got <= 0)
            return;
        request.append (buffer, static_cast<std::size_t> (got));
    }

    // Stamped before the reply is sent, so the arrival time leaves out the answer's cost.
    const auto arrival = Clock::now();
    {
        const std::lock_guard<std::mutex> guard (mutex);
        list.push_back ({ arrival, pathOf (request) });
    }
    changed.notify_all();

    ::send (connection, reply.data(), reply.size(), MSG_NOSIGNAL);
    ::shutdown (connection, SHUT_WR);
    // Let the client close first, as the unit does after "Connection: close".
    while (waitReadable (connection, pollStepMs) && ::recv (connection, buffer, sizeof (buffer), 0) > 0) {}
}

std::vector<BenchUnit::Arrival> BenchUnit::arrivals() const
{
    const std::lock_guard<std::mutex> guard (mutex);
    return list;
}

std::size_t BenchUnit::count() const
{
    const std::lock_guard<std::mutex> guard (mutex);
    return list.size();
}

void BenchUnit::clear()
{
    const std::lock_guard<std::mutex> guard (mutex);
    list.clear();
}

// The predicate returns at once if enough arrivals are already listed, and it also covers spurious
// wakeups.
bool BenchUnit::waitFor (std::size_t arrivalsWanted, int timeoutMs) const
{
    std::unique_lock<std::mutex> guard (mutex);
    return changed.wait_for (guard, std::chrono::milliseconds (timeoutMs), [&] { return list.size() >= arrivalsWanted; });
}
