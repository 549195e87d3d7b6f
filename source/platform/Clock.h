#pragma once

#include <cstdint>

namespace QRV::Platform
{
// The clocks the system measures with: timeGetTime and GetTickCount64 on
// Windows, JUCE's counter and the steady clock elsewhere.
class Clock
{
public:
    // Milliseconds since boot, 32 bits, wrapping: compare only by unsigned
    // differences (see elapsedSince).
    static uint32_t millisecondCounter();

    // Wall-clock milliseconds since the epoch.
    static int64_t wallMillis();

    // Monotonic milliseconds, for measuring intervals that must not jump when
    // the wall clock is set.
    static int64_t monotonicMillis();

    // Milliseconds from `earlier` to `now` on the wrapping counter.
    static uint32_t elapsedSince (uint32_t earlier, uint32_t now) { return now - earlier; }

    // True while `now` has not yet reached `deadline` (both wrapping counter values,
    // valid for deadlines less than 2^31 ms ahead).
    static bool isBefore (uint32_t now, uint32_t deadline) { return static_cast<int32_t> (now - deadline) < 0; }
};
} // namespace QRV::Platform
