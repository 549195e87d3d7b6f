#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "base/UnitParameters.h"

namespace QRV
{
// Keeps the unit's reports of a control from undoing a value the plug-in has
// just given it. The unit streams its knobs all the time, so a datagram sent
// before the unit took the new value still carries the old one; applied, it
// would undo the change in the parameters. A hold lasts until the
// unit reports the held value or the hold runs out (a unit that never takes
// the value is followed again after that).
class SentValueHold
{
public:
    static constexpr int numSlots = UnitParameters::count;
    static constexpr uint32_t holdMs = 2000;

    // Any thread. `now` is a millisecond-counter value.
    void hold (int number, float deviceValue, uint32_t now) noexcept;

    // True while a report of `unitValue` for `number` must be ignored. A report
    // within 0.5 of the held value ends the hold.
    bool holdsBack (int number, float unitValue, uint32_t now) noexcept;

    void releaseAll() noexcept;

private:
    // 0 = not held; a hold made at counter 0 is stored as 1.
    std::array<std::atomic<uint32_t>, numSlots> heldSince {};
    std::array<std::atomic<float>, numSlots> heldValue {};
};
} // namespace QRV
