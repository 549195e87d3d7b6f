/*
 * Places levels on a meter face through the editor's needle scale. Angles come from that scale,
 * and positions from the pivot fixed at construction.
 */
#include "MeterScale.h"

#include "gui/NeedleScale.h"

MeterScale::MeterScale (juce::Rectangle<float> face)
    : pivot (face.getX() + face.getWidth() * 0.5f, face.getY() + face.getHeight() * 1.3f)
{
}

float MeterScale::angleForLevel (float level)
{
    // Out-of-range levels pin to the scale's ends: -25 draws at -20.
    return QRV::NeedleScale::angleOf (juce::jlimit (lowestLevel, highestLevel, level));
}

juce::Point<float> MeterScale::pointAt (float level, float radius) const
{
    const float angle = angleForLevel (level);
    // Screen y grows downward, so the cosine is subtracted. An angle of 0 lies straight above the
    // pivot.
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
