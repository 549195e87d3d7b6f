/*
 * The shared half of TcpConnection: address checks, deadlines, and the send and read loops over
 * each platform side's socket calls. Each deadline is an absolute monotonic time fixed when a call
 * starts. Every wait goes through awaitReady, which turns SocketWait's outcome into either "go on"
 * or the Result that ends the call, with errorNumber set.
 */
#include "platform/TcpConnection.h"

#include "platform/Clock.h"
#include "platform/Ipv4Address.h"

#include <algorithm>
#include <cstring>

// What both platform sides share: the checks, the waits and the send and
// read loops, over each side's socket calls and failure codes.
namespace QRV::Platform
{
namespace
{
    // How often a wait looks at the stop signal.
    constexpr int stopCheckSliceMs = 10;
}

TcpConnection::~TcpConnection()
{
    close();
}

bool TcpConnection::parseIpv4 (const std::string& text, std::uint32_t& networkOrderAddress)
{
    std::uint32_t hostOrder = 0;
    if (! Ipv4Address::parse (text, hostOrder) || hostOrder == 0 || hostOrder == 0xffffffffu)
        return false;

    // Network order is the address's bytes from the most significant on.
    const unsigned char bytes[] = { static_cast<unsigned char> (hostOrder >> 24), static_cast<unsigned char> (hostOrder >> 16),
                                    static_cast<unsigned char> (hostOrder >> 8), static_cast<unsigned char> (hostOrder) };
    std::memcpy (&networkOrderAddress, bytes, sizeof (networkOrderAddress));
    return true;
}

std::int64_t TcpConnection::deadlineAfter (int milliseconds)
{
    // A negative timeout acts as zero, so the deadline is already due.
    return Clock::monotonicMillis() + std::max (0, milliseconds);
}

std::optional<TcpConnection::Result> TcpConnection::awaitReady (SocketWait::Direction direction, std::int64_t deadlineMs,
                                                                const StopSignal* stop, Result onFailure)
{
    const auto waited = SocketWait::until (descriptor, direction, deadlineMs, stop, stopCheckSliceMs);
    switch (waited.outcome)
    {
        // nullopt tells the caller to retry its socket call.
        case SocketWait::Outcome::ready:    return std::nullopt;
        case SocketWait::Outcome::timedOut: errorNumber = systemCodeFor (Result::timedOut); return Result::timedOut;
        case SocketWait::Outcome::stopped:  errorNumber = systemCodeFor (Result::stopped); return Result::stopped;
        case SocketWait::Outcome::failed:   break;
    }
    // Only a failed wait reaches here: errorNumber takes the system's code, and the caller's own
    // failure Result is returned.
    errorNumber = waited.error;
    return onFailure;
}

TcpConnection::Result TcpConnection::notConnected()
{
    errorNumber = systemCodeFor (Result::notConnected);
    return Result::notConnected;
}

TcpConnection::Result TcpConnection::fail (Result result, int error)
{
    // Only a failed connect comes here: the half-made socket is of no use.
    errorNumber = error;
    close();
    return result;
}

TcpConnection::Result TcpConnection::send (const std::string& bytes, int timeoutMs, const StopSignal* stop)
{
    if (! isOpen())
        return notConnected();

    const auto deadline = deadlineAfter (timeoutMs);
    std::size_t offset = 0;

    while (offset < bytes.size())
    {
        std::size_t moved = 0;
        switch (sendSome (bytes.data() + offset, bytes.size() - offset, moved))
        {
            // A move of 0 bytes (an interrupted call) loops straight back to try again.
            case IoStep::moved:      offset += moved; continue;
            case IoStep::failed:     return Result::sendFailed;
            // send never reports closed, so it is grouped with wouldBlock and waits for the socket
            // to become writable.
            case IoStep::closed:
            case IoStep::wouldBlock: break;
        }

        // The deadline was fixed before the loop, so timeoutMs bounds the whole send, not each
        // single wait.
        if (const auto ended = awaitReady (SocketWait::Direction::write, deadline, stop, Result::sendFailed))
            return *ended;
    }
    return Result::ok;
}

TcpConnection::Result TcpConnection::readUntilClosed (std::string& received, const ReadLimits& limits,
                                                      const StopSignal* stop)
{
    if (! isOpen())
        return notConnected();

    const auto overallDeadline = deadlineAfter (limits.overallMs);
    std::size_t taken = 0;
    char buffer[4096];

    for (;;)
    {
        // This is checked before waiting, so a read that reached maxBytes exactly returns
        // limitReached instead of waiting for a close.
        if (taken >= limits.maxBytes)
            return Result::limitReached;

        // Each wait gets idleMs afresh but never runs past the overall deadline. With 2000 and
        // 4000, a peer sending one byte a second is still cut off after 4 s.
        const auto idleDeadline = std::min (deadlineAfter (limits.idleMs), overallDeadline);
        if (const auto ended = awaitReady (SocketWait::Direction::read, idleDeadline, stop, Result::receiveFailed))
            return *ended;

        // Bytes queued before a reset still come out of recv first.
        std::size_t moved = 0;
        // Each request is capped at the bytes still allowed, so received grows by at most maxBytes
        // in one read.
        switch (receiveSome (buffer, std::min (sizeof (buffer), limits.maxBytes - taken), moved))
        {
            case IoStep::moved:
                received.append (buffer, moved);
                taken += moved;
                break;
            // The peer closing is the normal end: ok, with everything received already appended.
            case IoStep::closed:     return Result::ok;
            case IoStep::failed:     return Result::receiveFailed;
            case IoStep::wouldBlock: break;
        }
    }
}

const char* TcpConnection::describe (Result result)
{
    switch (result)
    {
        case Result::ok:             return "ok";
        case Result::invalidAddress: return "invalid address";
        case Result::socketFailed:   return "socket failed";
        case Result::refused:        return "refused";
        case Result::timedOut:       return "timed out";
        case Result::stopped:        return "stopped";
        case Result::notConnected:   return "not connected";
        case Result::sendFailed:     return "send failed";
        case Result::receiveFailed:  return "receive failed";
        case Result::limitReached:   return "limit reached";
    }
    return "?";
}
} // namespace QRV::Platform
