#pragma once

#include "ControlCommands.h"
#include "SocketHandle.h"
#include "StopFlag.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace SimUnit
{

/** The line-based control channel on 127.0.0.1: one thread polls the listener and every client,
    runs each complete line through the commands and writes the reply back. */
class ControlServer
{
public:
    static constexpr std::size_t maxClients = 8;
    static constexpr std::size_t maxLineBytes = 1 << 20;

    ControlServer (int port, ControlCommands& commands, const StopFlag& stop);
    ~ControlServer();

    bool start (std::string& error);
    void stop();

    int port() const { return boundPort.load(); }

private:
    struct Client
    {
        SocketHandle socket;
        std::string pending;
    };

    void run();
    void acceptClient();
    bool serveClient (Client& client); // false when the client is gone
    static bool sendAll (int fd, const std::string& text);

    int requestedPort;
    std::atomic<int> boundPort { 0 };
    ControlCommands& commands;
    const StopFlag& stopFlag;
    SocketHandle listener;
    std::vector<Client> clients; // control thread only
    std::thread thread;
};

} // namespace SimUnit
