#pragma once

#include <cstdint>

namespace QRV::Platform
{
class StopSignal;

// Waits for one socket to become readable or writable, up to a deadline on
// the monotonic clock, looking at a stop signal in slices (the signal has no
// handle the system could watch with the socket).
class SocketWait
{
public:
    enum class Direction
    {
        read,
        write
    };

    enum class Outcome
    {
        ready,    // the system reported the socket (readiness or an error state)
        timedOut, // the deadline passed; the socket was looked at once more then
        stopped,
        failed    // the wait itself failed: `error` holds the system's code
    };

    struct Result
    {
        Outcome outcome;
        int error = 0;
        bool readyAsAsked = true; // false: reported for an error state only
    };

    // `sliceMs` bounds each single wait while `stop` is given.
    static Result until (std::intptr_t socket, Direction direction, std::int64_t deadlineMs, const StopSignal* stop,
                         int sliceMs);
};
} // namespace QRV::Platform
