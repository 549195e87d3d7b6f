#include "gui/MeterNeedle.h"

#include <cmath>

namespace QRV
{
MeterNeedle::MeterNeedle (juce::Colour needleColour)
    : colour (needleColour)
{
    startTimer (timerPeriodMs);
}

void MeterNeedle::setTarget (float newTarget)
{
    target = newTarget;
}

void MeterNeedle::timerCallback()
{
    const auto previous = value;
    value += (target - value) * smoothing;

    // Only the strip the needle swept is drawn again; a needle that stands
    // still costs nothing, whatever lies under it.
    const auto before = valueToAngle (previous);
    const auto after = valueToAngle (value);
    if (before == after)
        return;

    repaint (areaOf (before).getUnion (areaOf (after)).getIntersection (getLocalBounds()));
}

juce::Point<float> MeterNeedle::pivot() const
{
    // The pivot lies below the bottom edge, as on the real meter face.
    return { 0.5f * (float) getWidth(), 1.3f * (float) getHeight() };
}

juce::Point<float> MeterNeedle::tipFor (float angle) const
{
    const auto from = pivot();
    const auto length = 1.13f * (float) getHeight();
    return { from.x + std::sin (angle) * length, from.y - std::cos (angle) * length };
}

juce::Rectangle<int> MeterNeedle::areaOf (float angle) const
{
    // The stroke's half width, the shadow's offset and the edge smoothing.
    const auto margin = thickness + 3.0f;
    return juce::Rectangle<float> (pivot(), tipFor (angle)).expanded (margin).getSmallestIntegerContainer();
}

void MeterNeedle::paint (juce::Graphics& g)
{
    const auto base = pivot();
    const auto tip = tipFor (valueToAngle (value));

    g.setColour (colour);
    g.setOpacity (0.9f);
    strokeLine (g, base, tip, thickness);

    const juce::Point<float> shadowOffset (1.0f, 1.0f);
    g.setColour (juce::Colour (0x4c000000));
    strokeLine (g, base + shadowOffset, tip + shadowOffset, thickness * 0.8f);
}

void MeterNeedle::strokeLine (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, float width) const
{
    juce::Path line;
    line.startNewSubPath (from);
    line.lineTo (to);
    g.strokePath (line, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace QRV
