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
    value += (target - value) * smoothing;
    repaint();
}

void MeterNeedle::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto angle = valueToAngle (value);

    // The pivot lies below the bottom edge, as on the real meter face.
    const juce::Point<float> pivot (0.5f * w, 1.3f * h);
    const auto length = 1.13f * h;
    const juce::Point<float> tip (pivot.x + std::sin (angle) * length, pivot.y - std::cos (angle) * length);

    g.setColour (colour);
    g.setOpacity (0.9f);
    strokeLine (g, pivot, tip, thickness);

    const juce::Point<float> shadowOffset (1.0f, 1.0f);
    g.setColour (juce::Colour (0x4c000000));
    strokeLine (g, pivot + shadowOffset, tip + shadowOffset, thickness * 0.8f);
}

void MeterNeedle::strokeLine (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, float width) const
{
    juce::Path line;
    line.startNewSubPath (from);
    line.lineTo (to);
    g.strokePath (line, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace QRV
