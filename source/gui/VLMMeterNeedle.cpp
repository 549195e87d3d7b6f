#include "gui/VLMMeterNeedle.h"

#include <cmath>

namespace QRV
{
namespace
{
constexpr float lowestValue = -16000.0f;
constexpr float lowestLevel = -20.0f;
constexpr float levelPerValue = 0.00125f;
constexpr float oneEleventh = 0.09090909f;
constexpr float radiansPerPosition = 1.0187669f;
constexpr float angleAtBottom = -0.61599857f;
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
        return lowestLevel;
    return juce::jmin (meterValue, 0.0f) * levelPerValue;
}

// The scale is not linear: three sections meeting at -9 and -4.
float VLMMeterNeedle::positionOf (float level)
{
    if (level <= -9.0f)
        return juce::jlimit (0.0f, 1.0f, (level + 20.0f) * oneEleventh) * 0.15f;
    if (level <= -4.0f)
        return 0.15f + 0.2f * juce::jlimit (0.0f, 1.0f, (level + 9.0f) / 5.0f);
    return 0.35f + 0.65f * std::pow (juce::jlimit (0.0f, 1.0f, (level + 4.0f) / 4.0f), 1.5f);
}

float VLMMeterNeedle::valueToAngle (float meterValue)
{
    return positionOf (levelOf (meterValue)) * radiansPerPosition + angleAtBottom;
}
} // namespace QRV
