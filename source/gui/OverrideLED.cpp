/*
 * Draws the override lamp as a small rounded square filled in its lamp colour with a faint dark
 * outline, and skips drawing while hidden.
 */
#include "gui/OverrideLED.h"

namespace QRV
{
OverrideLED::OverrideLED()
{
    setSize (size, size);
    // Set on the component itself, so it takes precedence over any look-and-feel colour for
    // ledColourId until changed here.
    setColour (ledColourId, juce::Colour (0xffff0000));
    setVisible (false);
}

void OverrideLED::paint (juce::Graphics& g)
{
    if (! isVisible())
        return;

    // Half a pixel in, so the outline falls on whole pixels.
    const juce::Rectangle<float> lamp (0.5f, 0.5f,
                                       (float) juce::jmax (0, getWidth() - 1),
                                       (float) juce::jmax (0, getHeight() - 1));
    constexpr float cornerSize = 2.0f;

    g.setColour (findColour (ledColourId));
    g.fillRoundedRectangle (lamp, cornerSize);

    g.setColour (juce::Colours::black.withAlpha (0.3f));
    g.drawRoundedRectangle (lamp, cornerSize, 0.5f);
}
} // namespace QRV
