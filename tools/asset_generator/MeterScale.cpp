#include "MeterScale.h"

MeterScale::MeterScale (juce::Rectangle<float> face)
    : pivot (face.getX() + face.getWidth() * 0.5f, face.getY() + face.getHeight() * 1.3f)
{
}

float MeterScale::angleForLevel (float level)
{
    return positionForLevel (level) * 1.0187669f - 0.61599857f;
}

// Travel from 0 to 1: the deep end is squeezed into the first 15 %, the last
// 4 dB open out over 65 %.
float MeterScale::positionForLevel (float level)
{
    const float d = juce::jlimit (lowestLevel, highestLevel, level);
    if (d <= -9.0f)
        return juce::jlimit (0.0f, 1.0f, (d + 20.0f) / 11.0f) * 0.15f;
    if (d <= -4.0f)
        return 0.15f + 0.2f * juce::jlimit (0.0f, 1.0f, (d + 9.0f) / 5.0f);
    return 0.35f + 0.65f * std::pow (juce::jlimit (0.0f, 1.0f, (d + 4.0f) / 4.0f), 1.5f);
}

juce::Point<float> MeterScale::pointAt (float level, float radius) const
{
    const float angle = angleForLevel (level);
    return { pivot.x + std::sin (angle) * radius, pivot.y - std::cos (angle) * radius };
}

juce::Path MeterScale::arc (float fromLevel, float toLevel, float radius) const
{
    juce::Path path;
    path.addCentredArc (pivot.x, pivot.y, radius, radius, 0.0f, angleForLevel (fromLevel), angleForLevel (toLevel),
                        true);
    return path;
}

juce::Line<float> MeterScale::tick (float level, float innerRadius, float outerRadius) const
{
    return { pointAt (level, innerRadius), pointAt (level, outerRadius) };
}
