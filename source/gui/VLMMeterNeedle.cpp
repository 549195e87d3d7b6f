#include "gui/VLMMeterNeedle.h"

#include "gui/NeedleScale.h"

namespace QRV
{
namespace
{
constexpr float lowestValue = -16000.0f;
constexpr float levelPerValue = 0.00125f;
} // namespace

VLMMeterNeedle::VLMMeterNeedle()
    : MeterNeedle (juce::Colour (0xffffffff))
{
    value = 0.0f;
    target = 0.0f;
    smoothing = 1.0f;
}

// The unit reports gain reduction from -16000 (-20 on the scale) up to 0.
float VLMMeterNeedle::levelOf (float meterValue)
{
    if (! (meterValue >= lowestValue)) // NaN too
        return NeedleScale::lowestLevel;
    return juce::jmin (meterValue, 0.0f) * levelPerValue;
}

float VLMMeterNeedle::valueToAngle (float meterValue)
{
    return NeedleScale::angleOf (levelOf (meterValue));
}
} // namespace QRV
