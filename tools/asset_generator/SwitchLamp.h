#pragma once

#include <juce_graphics/juce_graphics.h>

// The lamp of a push switch, 236 x 236 on a transparent canvas: a metal bezel
// around an amber lens, dark when unlit and glowing when lit.
class SwitchLamp
{
public:
    static constexpr int size = 236;

    static juce::Image draw (bool lit);

private:
    static void drawBezel (juce::Graphics& g, juce::Point<float> centre, float radius);
    static void drawUnlitLens (juce::Graphics& g, juce::Point<float> centre, float radius);
    static void drawLitLens (juce::Graphics& g, juce::Point<float> centre, float radius);
    static void drawReflection (juce::Graphics& g, juce::Point<float> centre, float radius, float strength);
    static juce::Rectangle<float> disc (juce::Point<float> centre, float radius);
};
