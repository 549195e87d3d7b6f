#pragma once

#include <juce_graphics/juce_graphics.h>

// The maker's logo for the about box: a white mark and the word "QUORVANE"
// on a transparent 1200 x 300 canvas, drawn in the given typeface.
class MakerLogo
{
public:
    static constexpr int width = 1200;
    static constexpr int height = 300;

    static juce::Image draw (const juce::Typeface::Ptr& typeface);

private:
    static void drawMark (juce::Graphics& g, juce::Rectangle<float> area);
    static void drawWordmark (juce::Graphics& g, const juce::Typeface::Ptr& typeface, juce::Rectangle<float> area);
};
