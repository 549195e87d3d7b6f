/*
 * Moves the hold from idle to blinking to restoring. begin starts blinking and lastRequestSent
 * moves it on to restoring with the value put back. holdsBack is asked on each unit report and
 * ends the hold once the report matches or the time is up.
 */
#include "core/IdentifyBypassHold.h"

#include "platform/Clock.h"

namespace QRV
{
void IdentifyBypassHold::begin (uint32_t now) noexcept
{
    phase = Phase::blinking;
    startedAt = now;
}

void IdentifyBypassHold::lastRequestSent (float restoredValue, uint32_t now) noexcept
{
    // An idle hold, whether ended early or expired, is not revived by a late last request.
    if (phase == Phase::idle)
        return;

    phase = Phase::restoring;
    restored = restoredValue;
    restoredAt = now;
}

bool IdentifyBypassHold::holdsBack (float unitBypass, uint32_t now) noexcept
{
    if (phase == Phase::idle || expire (now))
        return false;

    // The unit has taken the value put back.
    if (phase == Phase::restoring && (unitBypass >= 0.5f) == (restored >= 0.5f))
    {
        phase = Phase::idle;
        return false;
    }
    return true;
}

bool IdentifyBypassHold::end() noexcept
{
    if (phase == Phase::idle)
        return false;

    phase = Phase::idle;
    return true;
}

bool IdentifyBypassHold::expire (uint32_t now) noexcept
{
    // end() is reached only when the time is up, and then returns true because the phase is not
    // idle.
    return phase != Phase::idle && remainingMs (now) == 0 && end();
}

uint32_t IdentifyBypassHold::remainingMs (uint32_t now) const noexcept
{
    if (phase == Phase::idle)
        return 0;

    const auto since = phase == Phase::blinking ? startedAt : restoredAt;
    const auto length = phase == Phase::blinking ? longestHoldMs : restoreHoldMs;
    const auto elapsed = Platform::Clock::elapsedSince (since, now);
    // For example, blinking started at 1000 and now is 5000: 4000 of 8300 ms have passed, so 4300
    // remain.
    return elapsed < length ? length - elapsed : 0;
}
} // namespace QRV
