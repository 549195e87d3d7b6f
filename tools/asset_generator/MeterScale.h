#pragma once

#include <juce_graphics/juce_graphics.h>

// Where the gain-reduction levels sit on a meter face. The needle drawn over
// the face turns about a pivot below the face's bottom edge (half the width
// across, 1.3 heights down), by the editor's own needle scale, so printed
// marks and needle agree. Angles in radians, 0 straight up, clockwise
// positive; levels in dB, -20 to 0.
class MeterScale
{
public:
    static constexpr float lowestLevel = -20.0f;
    static constexpr float highestLevel = 0.0f;

    explicit MeterScale (juce::Rectangle<float> face);

    static float angleForLevel (float level);
    juce::Point<float> pointAt (float level, float radius) const;
    juce::Path arc (float fromLevel, float toLevel, float radius) const;
    juce::Line<float> tick (float level, float innerRadius, float outerRadius) const;

private:
    juce::Point<float> pivot;
};
