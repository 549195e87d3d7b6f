/*
 * Renders the maker's logo on a transparent canvas: a margin, then a square mark on the left and
 * the wordmark to its right. Both are drawn in white.
 */
#include "MakerLogo.h"

juce::Image MakerLogo::draw (const juce::Typeface::Ptr& typeface)
{
    juce::Image logo (juce::Image::ARGB, width, height, true);
    juce::Graphics g (logo);
    // On the 1200 x 300 canvas this leaves 1152 x 252 at (24, 24). The mark gets a 252-wide
    // square, and the wordmark starts 48 units past it, at x = 324, with 852 units of width.
    const auto canvas = logo.getBounds().toFloat().reduced (24.0f);
    drawMark (g, canvas.withWidth (canvas.getHeight()));
    drawWordmark (g, typeface, canvas.withTrimmedLeft (canvas.getHeight() + 48.0f));
    return logo;
}

// A ring broken by a falling gain curve: a compressor's knee inside a Q.
void MakerLogo::drawMark (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (juce::Colours::white);
    const auto ring = area.reduced (area.getWidth() * 0.08f);
    const float stroke = ring.getWidth() * 0.11f;

    juce::Path arc;
    // The arc runs from 0.75π to 2.55π, clockwise from twelve o'clock. It draws 1.8π and leaves a
    // 0.2π gap on the lower right.
    arc.addCentredArc (ring.getCentreX(), ring.getCentreY(), ring.getWidth() * 0.5f, ring.getHeight() * 0.5f, 0.0f,
                       juce::MathConstants<float>::pi * 0.75f, juce::MathConstants<float>::pi * 2.55f, true);
    g.strokePath (arc, juce::PathStrokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    juce::Path knee;
    // The curve climbs from the ring's lower left to its centre, then bends up to the area's right
    // edge, just past the ring.
    knee.startNewSubPath (ring.getX() + ring.getWidth() * 0.22f, ring.getBottom() - ring.getHeight() * 0.22f);
    knee.lineTo (ring.getCentreX(), ring.getCentreY());
    knee.quadraticTo (ring.getCentreX() + ring.getWidth() * 0.22f, ring.getCentreY() - ring.getHeight() * 0.22f,
                      area.getRight(), area.getY() + area.getHeight() * 0.28f);
    g.strokePath (knee, juce::PathStrokeType (stroke * 0.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void MakerLogo::drawWordmark (juce::Graphics& g, const juce::Typeface::Ptr& typeface, juce::Rectangle<float> area)
{
    const juce::String word ("QUORVANE");
    juce::Font font (typeface);
    font.setExtraKerningFactor (0.08f);
    font.setHeight (area.getHeight() * 0.62f);
    const auto width = font.getStringWidthFloat (word);
    // The first height is 62% of the area, about 156 of 252 units. If the word is too wide, the
    // height shrinks by that ratio; spacing scales with height, so the word then just fills the
    // width.
    if (width > area.getWidth())
        font.setHeight (font.getHeight() * area.getWidth() / width);

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, word, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          juce::Justification::centredLeft, 1, 1.0f);
    g.setColour (juce::Colours::white);
    glyphs.draw (g);
}
