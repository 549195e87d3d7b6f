#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <map>
#include <memory>

namespace QRV
{
// The process-wide owner of the sockets that receive the units' data streams:
// one thread and one socket per UDP port in use, handing every datagram and a
// periodic tick to all listeners of that port. Several instances in one host
// can follow units on the same port, and only one socket can usefully receive
// there. Held weakly: it ends with its last holder and is made afresh when
// asked for again.
class UdpStreamHub
{
public:
    // Called on the port's thread while the port's listener lock is held:
    // return quickly, and never subscribe or unsubscribe from inside.
    class Listener
    {
    public:
        virtual ~Listener() = default;

        // A datagram of one byte or more; `text` is its bytes as 8-bit
        // (Latin-1) characters up to the first NUL (so it may be empty).
        virtual void datagramReceived (const juce::String& senderIp, const juce::String& text) = 0;

        // About every tickIntervalMs and after each datagram, also while the
        // port cannot be bound, so that silence can be noticed.
        virtual void hubTick() = 0;
    };

    static constexpr int tickIntervalMs = 100;
    static constexpr int bindRetryMs = 500;
    static constexpr int failurePauseMs = 200;
    static constexpr int stopTimeoutMs = 2000;
    static constexpr int maxDatagramBytes = 65535;

    UdpStreamHub();
    ~UdpStreamHub();

    static std::shared_ptr<UdpStreamHub> getInstance();

    // Adds the listener to the port's list (once), starting the port's thread
    // when it is the first. False for a port outside 1..65535 or no listener.
    bool subscribe (int port, Listener* listener);

    // Removes the listener; when it was the port's last, stops the port's
    // thread (waiting up to stopTimeoutMs) and frees the port. Once this has
    // returned, the listener is not called again for that port.
    void unsubscribe (int port, Listener* listener);

    // Ports that have a thread at the moment.
    juce::Array<int> getActivePorts() const;

    // The bytes of a datagram as the listeners get them: each byte one
    // character (Latin-1), up to the first NUL.
    static juce::String decodeDatagram (const char* bytes, std::size_t numBytes);

    static bool isValidPort (int port) noexcept { return port >= 1 && port <= 65535; }

private:
    class PortWorker;

    static std::unique_ptr<PortWorker> createWorker (int port);

    // Taken before any worker's lock, never after one.
    juce::CriticalSection lock;
    std::map<int, std::unique_ptr<PortWorker>> workers;

    JUCE_DECLARE_NON_COPYABLE (UdpStreamHub)
};
} // namespace QRV
