#pragma once

#include "base/UnitParameters.h"

#include <optional>

namespace QRV
{
// The one rule by which parameter values become the unit's whole numbers and
// back. Parameter numbers are the unit's (0 to 22).
class DeviceValueScaling
{
public:
    // The value the unit is sent for a parameter value in its own range, or
    // nothing for numbers the unit is never sent and for non-finite values.
    static std::optional<float> toDevice (int number, float value, bool dualMono);

    // The unit's value as a value in the parameter's own range (before the
    // parameter snaps it), or nothing for numbers without a parameter and for
    // non-finite values. The bool parameters come back as exactly 0 or 1.
    static std::optional<float> fromDevice (int number, float deviceValue, bool dualMono);

    // Nearest whole number, halves away from zero; never "-0".
    static float roundToWhole (float value);
};
} // namespace QRV
