#pragma once

// A plain UDP socket for the link tests: bound to one local address, without
// address reuse, sending to loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <juce_core/juce_core.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace QrvTest
{
inline sockaddr_in addressOf (const char* ip, int port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons (static_cast<uint16_t> (port));
    inet_pton (AF_INET, ip, &address.sin_addr);
    return address;
}

// A plain UDP socket bound to one local address, without address reuse.
class PlainSocket
{
public:
    explicit PlainSocket (const char* localIp = "127.0.0.1", int port = 0)
    {
        fd = ::socket (AF_INET, SOCK_DGRAM, 0);
        const auto local = addressOf (localIp, port);
        if (fd >= 0 && ::bind (fd, reinterpret_cast<const sockaddr*> (&local), sizeof (local)) != 0)
            close();
    }

    ~PlainSocket() { close(); }

    bool isOpen() const { return fd >= 0; }

    void close()
    {
        if (fd >= 0)
            ::close (fd);
        fd = -1;
    }

    int port() const
    {
        sockaddr_in local {};
        socklen_t length = sizeof (local);
        if (fd < 0 || ::getsockname (fd, reinterpret_cast<sockaddr*> (&local), &length) != 0)
            return 0;
        return ntohs (local.sin_port);
    }

    bool send (int port, const std::string& bytes, const char* toIp = "127.0.0.1") const
    {
        const auto to = addressOf (toIp, port);
        return ::sendto (fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*> (&to), sizeof (to))
               == static_cast<ssize_t> (bytes.size());
    }

private:
    int fd = -1;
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

// How many threads of this process carry the given name.
inline int threadsNamed (const std::string& name)
{
    int count = 0;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        std::ifstream comm (task.getChildFile ("comm").getFullPathName().toStdString());
        std::string line;
        if (std::getline (comm, line) && line == name)
            ++count;
    }
    return count;
}

// Long enough for anything the link tests wait on, on a slow machine.
constexpr int generousMs = 5000;

// Waits until the hub thread of `port` runs `count` times (0 or 1): a thread
// names itself once it runs, and leaves /proc shortly after it ends.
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
