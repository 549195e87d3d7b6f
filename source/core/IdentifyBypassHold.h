#pragma once

#include <cstdint>

namespace QRV
{
// Identify blinks the unit's Bypass by requests alone: the unit's reports of
// it meanwhile are the blinking, not a change of the instance's Bypass, and
// are held back. The hold lasts from the start of identify until the unit
// reports the value the last request put back, or restoreHoldMs after that
// request (a unit that never takes it is followed again then). An identify
// that ends early ends the hold with it; one whose end is never told runs
// out blinkMs + restoreHoldMs after its start. Message thread only.
class IdentifyBypassHold
{
public:
    // The blink as the blinker sends it: 20 toggles and the value put back,
    // 300 ms apart.
    static constexpr uint32_t blinkMs = 21 * 300;
    static constexpr uint32_t restoreHoldMs = 2000;
    static constexpr uint32_t longestHoldMs = blinkMs + restoreHoldMs;

    // Identify starts, or starts again, at `now`: every report is held.
    void begin (uint32_t now) noexcept;

    // The last request sent `restoredValue` (0 or 1) at `now`. A hold that
    // has ended meanwhile stays ended.
    void lastRequestSent (float restoredValue, uint32_t now) noexcept;

    // True while the unit's report of its Bypass as `unitBypass` (0 or 1) must
    // be ignored. `now` is a millisecond-counter value.
    bool holdsBack (float unitBypass, uint32_t now) noexcept;

    // Ends the hold at once; true when there was one.
    bool end() noexcept;

    // Ends a hold whose time is up at `now`; true when it did.
    bool expire (uint32_t now) noexcept;

    // How long the hold may still last at `now`; 0 when there is none.
    uint32_t remainingMs (uint32_t now) const noexcept;

    bool isHolding() const noexcept { return phase != Phase::idle; }

private:
    enum class Phase
    {
        idle,
        blinking,
        restoring
    };

    Phase phase = Phase::idle;
    float restored = 0.0f;
    uint32_t startedAt = 0;
    uint32_t restoredAt = 0;
};
} // namespace QRV
