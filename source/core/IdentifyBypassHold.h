#pragma once

#include <cstdint>

namespace QRV
{
// Identify blinks the unit's Bypass by requests alone: the unit's reports of
// it meanwhile are the blinking, not a change of the instance's Bypass, and
// are held back. The hold lasts from the start of identify until the unit
// reports the value the last request put back, or restoreHoldMs after that
// request (a unit that never takes it is followed again then). Message
// thread only.
class IdentifyBypassHold
{
public:
    static constexpr uint32_t restoreHoldMs = 2000;

    // Identify starts, or starts again: every report is held.
    void begin() noexcept;

    // The last request sent `restoredValue` (0 or 1) at `now`.
    void lastRequestSent (float restoredValue, uint32_t now) noexcept;

    // True while the unit's report of its Bypass as `unitBypass` (0 or 1) must
    // be ignored. `now` is a millisecond-counter value.
    bool holdsBack (float unitBypass, uint32_t now) noexcept;

    // Ends a hold that waits for the value put back; true when there was one.
    bool expire() noexcept;

private:
    enum class Phase
    {
        idle,
        blinking,
        restoring
    };

    Phase phase = Phase::idle;
    float restored = 0.0f;
    uint32_t restoredAt = 0;
};
} // namespace QRV
