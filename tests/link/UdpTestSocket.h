#pragma once

// A plain UDP socket for the link tests: bound to one local address, without
// address reuse, sending to loopback.
#include "support/TestSocket.h"
#include "support/ThreadNames.h"

#include <juce_core/juce_core.h>

#include <string>

namespace QrvTest
{
// A plain UDP socket bound to one local address, without address reuse.
class PlainSocket
{
public:
    explicit PlainSocket (const char* localIp = "127.0.0.1", int port = 0) : socket (TestSocket::Kind::udp)
    {
        if (! socket.bind (localIp, port))
            close();
    }

    bool isOpen() const { return socket.isOpen(); }

    void close() { socket.close(); }

    int port() const { return socket.localPort(); }

    bool send (int port, const std::string& bytes, const char* toIp = "127.0.0.1") const
    {
        return socket.sendTo (toIp, port, bytes.data(), bytes.size()) == static_cast<long> (bytes.size());
    }

private:
    TestSocket socket;
};

inline int freeUdpPort()
{
    return PlainSocket ("0.0.0.0", 0).port();
}

// A socket without address reuse can only bind a port no one holds.
inline bool isPortFree (int port)
{
    return PlainSocket ("0.0.0.0", port).isOpen();
}

// Long enough for anything the link tests wait on, on a slow machine.
constexpr int generousMs = 5000;

// Waits until the hub thread of `port` runs `count` times (0 or 1): a thread
// names itself once it runs, and leaves the list shortly after it ends.
inline bool hubThreadsBecome (int port, int count)
{
    const auto name = "UDP Hub :" + std::to_string (port);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        if (threadsNamed (name) == count)
            return true;
        juce::Thread::sleep (10);
    }
    return false;
}
} // namespace QrvTest
