#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace QRV::Platform
{
class StopSignal;

// One IPv4 datagram socket (POSIX sockets or Winsock 2, one source file
// each), non-blocking throughout: every wait goes in short slices that also
// watch a stop signal, so a job that waits on it lets its owner go promptly.
class UdpSocket
{
public:
    enum class Result
    {
        ok,
        socketFailed,  // no socket could be made, or broadcasting could not be enabled
        notOpen,
        portBusy,      // another socket kept the port for the whole wait
        bindFailed,
        stopped,       // the stop signal fired first
        sendFailed,
        timedOut,
        wouldBlock,    // nothing to receive after all
        receiveFailed
    };

    UdpSocket() = default;
    ~UdpSocket();

    UdpSocket (const UdpSocket&) = delete;
    UdpSocket& operator= (const UdpSocket&) = delete;

    // Without allowBroadcast, a send to a broadcast address fails (EACCES).
    Result open (bool allowBroadcast);

    // Binds to 0.0.0.0 at `port` so that the port is this socket's alone:
    // without SO_REUSEADDR on Linux (of two sockets sharing a port, only the
    // one bound last receives unicast replies), with SO_EXCLUSIVEADDRUSE on
    // Windows (where another socket could otherwise take the port over).
    // While another socket holds the port the bind is retried every 10 ms,
    // up to waitMs.
    Result bindExclusive (int port, int waitMs, const StopSignal* stop);

    Result sendTo (std::uint32_t hostOrderAddress, int port, const void* bytes, std::size_t size);

    // Waits up to timeoutMs for a datagram to be readable.
    Result waitReadable (int timeoutMs, const StopSignal* stop);

    // Reads one datagram, at most maxBytes of it (the rest of a longer one is
    // lost), and its sender's address in host byte order.
    Result receive (std::string& bytes, std::size_t maxBytes, std::uint32_t& senderHostOrder);

    void close();
    bool isOpen() const { return descriptor >= 0; }

    // The system's code of the last failure (errno, or WSAGetLastError on
    // Windows), 0 when there was none.
    int lastErrorNumber() const { return errorNumber; }

private:
    enum class BindStep
    {
        bound,
        busy,  // another socket holds the port: try again
        failed
    };

    // The platform sides' calls. `error` gets the system's code.
    bool makePortExclusive (int& error); // whatever the system needs before the bind
    BindStep tryBind (int port, int& error);
    static int systemCodeFor (Result result); // for notOpen and bindFailed (a bad port)
    // A read wait that the system ended for an error state only.
    Result readyForErrorOnly();

    Result fail (Result result, int error);

    std::intptr_t descriptor = -1; // a descriptor, or a Winsock SOCKET; -1 when closed
    std::shared_ptr<void> socketLayer; // what keeps the system's sockets up while open (Winsock)
    int errorNumber = 0;
};
} // namespace QRV::Platform
