/*
 * Builds fonts from a typeface, height and spacing, then prints one line of text into a box in a
 * single colour, either centred or flush left. Both public drawing calls go through one private
 * routine and differ only in justification.
 */
#include "Lettering.h"

juce::Font Lettering::font (const juce::Typeface::Ptr& typeface, float height, float extraKerning)
{
    juce::Font result (typeface);
    result.setHeight (height);
    // The extra kerning is a fraction of the height, so letter spacing scales with the letters.
    result.setExtraKerningFactor (extraKerning);
    return result;
}

void Lettering::drawCentred (juce::Graphics& g, const juce::Font& font, const juce::String& text,
                             juce::Rectangle<float> box, juce::Colour colour)
{
    draw (g, font, text, box, colour, juce::Justification::centred);
}

void Lettering::drawLeft (juce::Graphics& g, const juce::Font& font, const juce::String& text,
                          juce::Rectangle<float> box, juce::Colour colour)
{
    draw (g, font, text, box, colour, juce::Justification::centredLeft);
}

// Glyphs are laid out as paths, so lettering stays sharp under the panel's scale.
void Lettering::draw (juce::Graphics& g, const juce::Font& font, const juce::String& text, juce::Rectangle<float> box,
                      juce::Colour colour, juce::Justification justification)
{
    juce::GlyphArrangement glyphs;
    // The line count is capped at one and the horizontal scale at 1.0, so text is never wrapped
    // and never narrowed to fit.
    glyphs.addFittedText (font, text, box.getX(), box.getY(), box.getWidth(), box.getHeight(), justification, 1, 1.0f);
    g.setColour (colour);
    glyphs.draw (g);
}
