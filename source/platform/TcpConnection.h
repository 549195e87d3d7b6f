#pragma once

#include "platform/SocketWait.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace QRV::Platform
{
class StopSignal;

// One outgoing TCP connection to a numeric IPv4 address (POSIX sockets or
// Winsock 2, one source file each). The socket stays non-blocking
// throughout: every wait has a deadline and ends early when a given stop
// signal fires, so a pool job that talks to an unreachable unit lets its
// owner go promptly. Sending never raises a signal when the peer has gone.
class TcpConnection
{
public:
    enum class Result
    {
        ok,
        invalidAddress, // not a numeric dotted IPv4 unicast address, or a port outside 1..65535
        socketFailed,   // no socket could be made (or made non-blocking)
        refused,        // the connect failed: refused, unreachable, reset
        timedOut,       // the deadline passed first
        stopped,        // the stop signal fired first
        notConnected,   // there is no connection to send on or read from
        sendFailed,
        receiveFailed,  // the connection broke while reading (what came before is kept)
        limitReached    // the byte cap of a read was reached
    };

    struct ReadLimits
    {
        int idleMs = 2000;             // longest wait for the next bytes
        int overallMs = 4000;          // longest time for the whole read
        std::size_t maxBytes = 65536;  // the read stops when this much has come
    };

    TcpConnection() = default;
    ~TcpConnection();

    TcpConnection (const TcpConnection&) = delete;
    TcpConnection& operator= (const TcpConnection&) = delete;

    // Accepts only what inet_pton(AF_INET) accepts (four decimal parts, no
    // names, no shorthand, nothing after it), minus 0.0.0.0 (which Linux
    // routes to the local host) and 255.255.255.255. The address comes back in
    // network byte order.
    static bool parseIpv4 (const std::string& text, std::uint32_t& networkOrderAddress);

    // Connects within timeoutMs. Any connection held before is closed first.
    Result connect (const std::string& address, int port, int timeoutMs, const StopSignal* stop = nullptr);

    // Sends all bytes within timeoutMs; a short request goes out in one send call.
    Result send (const std::string& bytes, int timeoutMs, const StopSignal* stop = nullptr);

    // Appends what the peer sends to `received` until it closes the connection
    // (ok), or a limit, an error or the stop signal ends the read first.
    Result readUntilClosed (std::string& received, const ReadLimits& limits, const StopSignal* stop = nullptr);

    void close();
    bool isOpen() const { return descriptor >= 0; }

    // The system's code of the last failure (errno, or WSAGetLastError on
    // Windows), 0 when there was none.
    int lastErrorNumber() const { return errorNumber; }

    static const char* describe (Result result);

private:
    // How one send or recv call of the platform went.
    enum class IoStep
    {
        moved,      // `moved` bytes went (0: the call was interrupted, try again)
        closed,     // the peer closed the connection (recv only)
        wouldBlock, // nothing could go now: wait
        failed      // errorNumber says why
    };

    // The platform sides' calls.
    IoStep sendSome (const char* data, std::size_t length, std::size_t& moved);
    IoStep receiveSome (char* buffer, std::size_t length, std::size_t& moved);
    static int systemCodeFor (Result result); // for timedOut, stopped, notConnected

    // Waits until the socket is ready; otherwise the result that ends the
    // call, with errorNumber set (`onFailure` when the wait itself failed).
    std::optional<Result> awaitReady (SocketWait::Direction direction, std::int64_t deadlineMs,
                                      const StopSignal* stop, Result onFailure);
    Result notConnected();
    Result fail (Result result, int error);
    Result connectionResult();
    static std::int64_t deadlineAfter (int milliseconds);

    std::intptr_t descriptor = -1; // a descriptor, or a Winsock SOCKET; -1 when closed
    std::shared_ptr<void> socketLayer; // what keeps the system's sockets up while open (Winsock)
    int errorNumber = 0;
};
} // namespace QRV::Platform
