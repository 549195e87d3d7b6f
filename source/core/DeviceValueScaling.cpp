#include "core/DeviceValueScaling.h"

#include <cmath>

namespace QRV
{
namespace
{
    constexpr int autogainNumber = 5;
    constexpr int meterImageNumber = 6;
}

float DeviceValueScaling::roundToWhole (float value)
{
    const auto rounded = std::round (value); // halves away from zero
    return rounded == 0.0f ? 0.0f : rounded;
}

std::optional<float> DeviceValueScaling::toDevice (int number, float value, bool dualMono)
{
    if (! hasParameter (number) || ! std::isfinite (value))
        return std::nullopt;

    auto scaled = value;
    if (number == autogainNumber)
        scaled = value * 255.0f;
    else if (number == meterImageNumber)
        scaled = value + 1.0f;
    else if (number == modeNumber && dualMono)
        scaled = value + (float) dualMonoModeOffset;

    return roundToWhole (scaled);
}

std::optional<float> DeviceValueScaling::fromDevice (int number, float deviceValue, bool dualMono)
{
    if (! hasParameter (number) || ! std::isfinite (deviceValue))
        return std::nullopt;

    // The unit reports its switches as 0/1 or as 0/255; the host only ever
    // sees 0 or 1.
    if (isBoolNumber (number))
        return deviceValue >= 0.5f ? 1.0f : 0.0f;

    if (number == meterImageNumber)
        return deviceValue - 1.0f;

    if (number == modeNumber && dualMono)
        return deviceValue - (float) dualMonoModeOffset;

    return deviceValue;
}
} // namespace QRV
