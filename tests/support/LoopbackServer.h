#pragma once

#include "support/TestSocket.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace QrvTest
{
// A scripted HTTP peer on loopback for socket tests, run by one thread of
// its own. It stamps each request's arrival, counts how many connections are
// open at once, and answers as told: at once or after a delay, byte by byte,
// never, or not even accepting the connection.
class LoopbackServer
{
public:
    enum class Behaviour
    {
        answer,      // the reply after `replyDelayMs`, then close
        trickle,     // the reply one byte per `trickleIntervalMs`, then close
        silent,      // read the request, answer nothing, keep the connection open
        notAccepting // listen with a full backlog: connects hang
    };

    struct Options
    {
        Behaviour behaviour = Behaviour::answer;
        std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nOK";
        int replyDelayMs = 0;
        int trickleIntervalMs = 50;
        const char* address = "127.0.0.1"; // any 127.x.y.z is on loopback
        int port = 0;                       // 0: any free port
    };

    struct Request
    {
        std::string bytes;
        std::chrono::steady_clock::time_point arrival;
    };

    static constexpr int holdLimitMs = 20000; // no connection is held longer than this

    explicit LoopbackServer (Options options);
    LoopbackServer() : LoopbackServer (Options {}) {}
    ~LoopbackServer();

    LoopbackServer (const LoopbackServer&) = delete;
    LoopbackServer& operator= (const LoopbackServer&) = delete;

    bool isListening() const { return listener.isOpen(); }
    int port() const { return boundPort; }

    std::vector<Request> requests() const;
    std::size_t connectionsAccepted() const;
    std::size_t mostOpenAtOnce() const;

    // Waits (without pumping any message loop) for this many requests.
    bool waitForRequests (std::size_t count, int timeoutMs) const;

    // A port on 127.0.0.1 where nothing listens: connects are refused.
    static int closedPort();

private:
    struct Connection
    {
        TestSocket socket;
        std::string received;
        bool complete = false;
        bool replyDone = false;
        std::size_t sent = 0;
        std::chrono::steady_clock::time_point accepted;
        std::chrono::steady_clock::time_point nextSend;
    };

    void run();
    void serviceAll();
    void acceptPending();
    bool serviceConnection (Connection& connection); // false when it is finished
    bool readFrom (Connection& connection);
    void sendDue (Connection& connection);
    void fillBacklog();

    const Options options;
    TestSocket listener;
    TestSocket backlogFiller;
    std::atomic<bool> stopping { false };
    int boundPort = 0;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<Request> received;
    std::size_t accepted = 0;
    std::size_t openNow = 0;
    std::size_t mostOpen = 0;
    std::vector<Connection> connections;

    std::thread thread;
};
} // namespace QrvTest
