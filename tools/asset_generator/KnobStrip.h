#pragma once

#include <juce_graphics/juce_graphics.h>

// The knob's film strip: 180 square frames of 250 x 250 stacked from top to
// bottom, frame 0 turned fully anticlockwise (the minimum), the last fully
// clockwise. Outside the knob the frames are transparent, so the panel's
// scale around the knob shows through.
class KnobStrip
{
public:
    static constexpr int frameSize = 250;
    static constexpr int numFrames = 180;
    // Pointer angles in radians, 0 straight up, clockwise positive.
    static constexpr float startAngle = -0.75f * juce::MathConstants<float>::pi;
    static constexpr float endAngle = 0.75f * juce::MathConstants<float>::pi;
    // Radius of the knob's skirt as a fraction of the frame's size.
    static constexpr float skirtRadius = 0.4f;

    static float angleOfFrame (int frame);
    static juce::Image draw();

private:
    static void drawFrame (juce::Graphics& g, float angle);
    static void drawPointer (juce::Graphics& g, juce::Point<float> centre, float inner, float outer, float angle);
    static void fillDisc (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour top,
                          juce::Colour bottom);
};
