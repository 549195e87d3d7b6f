#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace QRV
{
// A VU-meter needle drawn over a meter face. Every tick it moves a fraction of
// the way to its target and repaints the area it swept, or nothing when its
// angle stays; a subclass maps values to angles.
class MeterNeedle : public juce::Component,
                    public juce::Timer
{
public:
    static constexpr int timerPeriodMs = 110;

    explicit MeterNeedle (juce::Colour needleColour);

    void setTarget (float newTarget);

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // The needle angle in radians for a meter value: 0 straight up, positive
    // clockwise.
    virtual float valueToAngle (float meterValue) = 0;

    juce::Colour colour;
    float value = 0.0f;
    float target = 1.0f;
    float smoothing = 0.15f;
    float thickness = 1.5f;

private:
    juce::Point<float> pivot() const;
    juce::Point<float> tipFor (float angle) const;
    juce::Rectangle<int> areaOf (float angle) const;
    void strokeLine (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, float width) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterNeedle)
};
} // namespace QRV
