#include "core/SentValueHold.h"

#include <cmath>

namespace QRV
{
namespace
{
    bool isSlot (int number) { return number >= 0 && number < SentValueHold::numSlots; }
}

void SentValueHold::hold (int number, float deviceValue, uint32_t now) noexcept
{
    if (! isSlot (number))
        return;

    heldValue[(size_t) number].store (deviceValue);
    heldSince[(size_t) number].store (now == 0 ? 1u : now);
}

bool SentValueHold::holdsBack (int number, float unitValue, uint32_t now) noexcept
{
    if (! isSlot (number))
        return false;

    auto& since = heldSince[(size_t) number];
    auto start = since.load();
    if (start == 0)
        return false;

    // The unit confirms, or the hold has run out: reports are followed again.
    if (std::abs (unitValue - heldValue[(size_t) number].load()) < 0.5f || now - start >= holdMs)
    {
        since.compare_exchange_strong (start, 0u); // unless a newer hold came meanwhile
        return false;
    }
    return true;
}

void SentValueHold::releaseAll() noexcept
{
    for (auto& since : heldSince)
        since.store (0);
}
} // namespace QRV
