/*
 * Converts between parameter values and the unit's numbers for the parameter numbers
 * UnitParameters accepts, refusing non-finite input. toDevice adds autogain scaling, the
 * meter-image and dual-mono mode offsets, then rounds; fromDevice removes the offsets without
 * rounding and forces switches to 0 or 1.
 */
#include "core/DeviceValueScaling.h"

#include <cmath>

namespace QRV
{
float DeviceValueScaling::roundToWhole (float value)
{
    const auto rounded = std::round (value); // halves away from zero
    // std::round (-0.4f) gives -0.0f, which compares equal to 0, so plain 0.0f is returned in its
    // place.
    return rounded == 0.0f ? 0.0f : rounded;
}

std::optional<float> DeviceValueScaling::toDevice (int number, float value, bool dualMono)
{
    if (! UnitParameters::exists (number) || ! std::isfinite (value))
        return std::nullopt;

    auto scaled = value;
    if (number == UnitParameters::autogain)
        scaled = value * 255.0f;
    else if (number == UnitParameters::meterImage)
        scaled = value + 1.0f;
    else if (number == UnitParameters::mode && dualMono)
        scaled = value + (float) UnitParameters::dualMonoModeOffset;

    return roundToWhole (scaled);
}

std::optional<float> DeviceValueScaling::fromDevice (int number, float deviceValue, bool dualMono)
{
    if (! UnitParameters::exists (number) || ! std::isfinite (deviceValue))
        return std::nullopt;

    // The unit reports its switches as 0/1 or as 0/255; the host only ever
    // sees 0 or 1.
    if (UnitParameters::isSwitch (number))
        return deviceValue >= 0.5f ? 1.0f : 0.0f;

    if (number == UnitParameters::meterImage)
        return deviceValue - 1.0f;

    if (number == UnitParameters::mode && dualMono)
        return deviceValue - (float) UnitParameters::dualMonoModeOffset;

    return deviceValue;
}
} // namespace QRV
