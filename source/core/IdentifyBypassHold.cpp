#include "core/IdentifyBypassHold.h"

namespace QRV
{
void IdentifyBypassHold::begin() noexcept
{
    phase = Phase::blinking;
}

void IdentifyBypassHold::lastRequestSent (float restoredValue, uint32_t now) noexcept
{
    phase = Phase::restoring;
    restored = restoredValue;
    restoredAt = now;
}

bool IdentifyBypassHold::holdsBack (float unitBypass, uint32_t now) noexcept
{
    if (phase == Phase::blinking)
        return true;

    if (phase == Phase::idle)
        return false;

    // The unit has taken the value put back, or the hold has run out.
    if ((unitBypass >= 0.5f) == (restored >= 0.5f) || now - restoredAt >= restoreHoldMs)
    {
        phase = Phase::idle;
        return false;
    }
    return true;
}
bool IdentifyBypassHold::expire() noexcept
{
    if (phase != Phase::restoring)
        return false;

    phase = Phase::idle;
    return true;
}
} // namespace QRV
