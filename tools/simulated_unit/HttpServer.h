#pragma once

#include "HttpConnection.h"
#include "SocketHandle.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace SimUnit
{

/** The unit's HTTP port: one accepting thread, one thread per connection (at most
    `maxConnections` at once; more are closed at once). While "refusing" the listening socket
    is closed, so connects are refused, and it is opened again on the same port afterwards. */
class HttpServer
{
public:
    static constexpr std::size_t maxConnections = 32;

    HttpServer (std::uint32_t address, int port, HttpConnection::Services services, FaultSettings& faults);
    ~HttpServer();

    bool start (std::string& error);
    void stop();

    int port() const { return boundPort.load(); }

    /** Applies the refusing fault and waits until the listener is closed or open again. */
    bool setRefusing (bool refuse, std::string& error);

private:
    struct Worker
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    bool openListener (std::string& error);
    void acceptLoop();
    void applyRefusingState();
    void acceptOne();
    void reapFinishedWorkers (bool waitForAll);

    std::uint32_t address;
    int requestedPort;
    std::atomic<int> boundPort { 0 };
    HttpConnection::Services services;
    FaultSettings& faults;

    SocketHandle listener; // touched only by the accepting thread once it runs
    std::thread acceptThread;
    std::list<Worker> workers;

    std::mutex stateMutex;
    std::condition_variable stateChanged;
    bool listening = false;
    std::string lastError;
};

} // namespace SimUnit
