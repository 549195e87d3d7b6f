/*
 * Stateless helpers: callers build a font once from a typeface, a height and extra kerning, then
 * reuse it to print single lines into boxes, centred or flush left, each in one solid colour.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

// Single lines of capital lettering, centred in a box, for panels and faces.
class Lettering
{
public:
    static juce::Font font (const juce::Typeface::Ptr& typeface, float height, float extraKerning);
    static void drawCentred (juce::Graphics& g, const juce::Font& font, const juce::String& text,
                             juce::Rectangle<float> box, juce::Colour colour);
    static void drawLeft (juce::Graphics& g, const juce::Font& font, const juce::String& text,
                          juce::Rectangle<float> box, juce::Colour colour);

private:
    static void draw (juce::Graphics& g, const juce::Font& font, const juce::String& text, juce::Rectangle<float> box,
                      juce::Colour colour, juce::Justification justification);
};
