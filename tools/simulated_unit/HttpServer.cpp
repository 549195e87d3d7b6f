/*
 * Listens for HTTP on one address and hands each accepted connection to its own worker thread
 * running HttpConnection. On each 50 ms round, one accept thread brings the listener in line with
 * the refusing setting, closing or reopening it, and joins any finished workers. setRefusing,
 * called on another thread, changes the setting and waits through stateMutex and stateChanged
 * until the accept thread reports the change or an error. stop() joins every worker once the
 * shared stop request has ended the loop.
 */
#include "HttpServer.h"

#include "Ipv4.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>

namespace SimUnit
{
namespace
{
constexpr int pollStepMs = 50;
} // namespace

HttpServer::HttpServer (std::uint32_t bindAddress, int port, HttpConnection::Services serviceSet, FaultSettings& faultSettings)
    : address (bindAddress), requestedPort (port), services (serviceSet), faults (faultSettings)
{
}

HttpServer::~HttpServer() { stop(); }

bool HttpServer::start (std::string& error)
{
    // The first listener opens on the caller's thread, so a bind failure reaches the caller before
    // any thread starts.
    if (! openListener (error))
        return false;
    acceptThread = std::thread ([this] { acceptLoop(); });
    return true;
}

void HttpServer::stop()
{
    if (acceptThread.joinable())
        acceptThread.join(); // the loop ends on the shared stop request
    reapFinishedWorkers (true);
    listener.reset();
}

bool HttpServer::setRefusing (bool refuse, std::string& error)
{
    faults.setRefusing (refuse);

    std::unique_lock<std::mutex> lock (stateMutex);
    // The predicate holds once listening differs from refuse (refusing waits for listening to turn
    // false) or once the accept thread has stored an error.
    const bool applied = stateChanged.wait_for (lock, std::chrono::seconds (3), [this, refuse] {
        return listening != refuse || ! lastError.empty();
    });
    if (! lastError.empty())
    {
        error = lastError;
        lastError.clear();
        return false;
    }
    // After 3 s without either, the refusing setting stays changed and the accept thread may still
    // apply it later.
    if (! applied)
        error = "listener did not follow in time";
    return applied;
}

bool HttpServer::openListener (std::string& error)
{
    SocketHandle socket (::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (! socket.isValid())
    {
        error = std::string ("HTTP socket: ") + std::strerror (errno);
        return false;
    }

    const int on = 1;
    ::setsockopt (socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof (on)); // reopen on the same port at once

    // Reopening after a refusal reuses the port bound first, so a requested port 0 keeps the same
    // number across refuse and reopen.
    const int port = boundPort.load() > 0 ? boundPort.load() : requestedPort;
    const auto local = Ipv4::makeSocketAddress (address, port);
    if (::bind (socket.get(), reinterpret_cast<const sockaddr*> (&local), sizeof (local)) != 0
        || ::listen (socket.get(), 64) != 0)
    {
        error = "HTTP bind to " + Ipv4::format (local) + ": " + std::strerror (errno);
        return false;
    }

    sockaddr_in bound {};
    socklen_t length = sizeof (bound);
    ::getsockname (socket.get(), reinterpret_cast<sockaddr*> (&bound), &length);
    boundPort = Ipv4::portOf (bound);

    listener = std::move (socket);
    {
        const std::lock_guard<std::mutex> lock (stateMutex);
        listening = true;
    }
    stateChanged.notify_all();
    return true;
}

void HttpServer::acceptLoop()
{
    while (! services.stop.isRequested())
    {
        applyRefusingState();
        reapFinishedWorkers (false);

        if (! listener.isValid())
        {
            services.stop.waitFor (std::chrono::milliseconds (pollStepMs));
            continue;
        }

        pollfd entry { listener.get(), POLLIN, 0 };
        if (::poll (&entry, 1, pollStepMs) > 0)
            acceptOne();
    }
}

void HttpServer::applyRefusingState()
{
    const bool refuse = faults.isRefusing();
    if (refuse && listener.isValid())
    {
        listener.reset();
        {
            const std::lock_guard<std::mutex> lock (stateMutex);
            listening = false;
        }
        stateChanged.notify_all();
    }
    else if (! refuse && ! listener.isValid())
    {
        std::string error;
        if (! openListener (error))
        {
            std::fprintf (stderr, "qrv-simulated-unit: %s\n", error.c_str());
            // Setting refusing stops reopen attempts until it is cleared again, and setRefusing
            // hands lastError to its caller once.
            faults.setRefusing (true); // stay closed rather than retry forever
            {
                const std::lock_guard<std::mutex> lock (stateMutex);
                lastError = error;
            }
            stateChanged.notify_all();
        }
    }
}

void HttpServer::acceptOne()
{
    sockaddr_in peer {};
    socklen_t length = sizeof (peer);
    SocketHandle connection (::accept4 (listener.get(), reinterpret_cast<sockaddr*> (&peer), &length, SOCK_CLOEXEC));
    if (! connection.isValid())
        return;

    // Beyond maxConnections workers, the new connection is closed as its handle leaves scope;
    // finished workers leave the count only when reaped.
    if (workers.size() >= maxConnections)
        return; // closed by the handle

    auto finished = std::make_shared<std::atomic<bool>> (false);
    auto shared = std::make_shared<HttpConnection> (std::move (connection), peer, services);
    Worker worker;
    worker.finished = finished;
    // The thread owns the connection and the flag through shared pointers, and the Worker keeps
    // the flag so that reaping can spot a finished thread without blocking.
    worker.thread = std::thread ([shared, finished] {
        shared->run();
        finished->store (true);
    });
    workers.push_back (std::move (worker));
}

void HttpServer::reapFinishedWorkers (bool waitForAll)
{
    for (auto it = workers.begin(); it != workers.end();)
    {
        // With waitForAll false, only finished threads are joined, so the accept loop never
        // blocks; stop passes true and waits for every worker.
        if (waitForAll || it->finished->load())
        {
            it->thread.join();
            it = workers.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

} // namespace SimUnit
