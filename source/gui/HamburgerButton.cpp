/*
 * Paints the menu button: a rounded one-pixel outline coloured for the hover and pressed states,
 * and three rounded bars centred inside it. Clicks are left to juce::Button.
 */
#include "gui/HamburgerButton.h"

#include "gui/ChromeLookAndFeel.h"
#include "gui/Palette.h"

namespace Gui
{
namespace
{
    constexpr float barWidth = 18.0f;
    constexpr float barHeight = 2.0f;
    constexpr float barPitch = 5.0f;
    constexpr float barCorner = 1.0f;
    constexpr float outlineCorner = 3.0f;
    constexpr float outlineThickness = 1.0f;
} // namespace

HamburgerButton::HamburgerButton (const juce::String& buttonName) : juce::Button (buttonName) {}

void HamburgerButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // One pixel less, with the 0.5 offset, keeps the one-pixel outline inside the bounds. jmax
    // keeps a zero-sized button from giving negative sizes.
    const auto innerWidth = (float) juce::jmax (getWidth() - 1, 0);
    const auto innerHeight = (float) juce::jmax (getHeight() - 1, 0);

    g.setColour (ChromeLookAndFeel::outlineColourFor (shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown));
    g.drawRoundedRectangle (0.5f, 0.5f, innerWidth, innerHeight, outlineCorner, outlineThickness);

    // Three bars centred on the button, the middle one on its vertical centre.
    g.setColour (Palette::buttonText);
    const auto left = innerWidth * 0.5f - barWidth * 0.5f + 0.5f;
    for (int i = -1; i <= 1; ++i)
    {
        // For a 25 by 25 button, the inner size is 24. The bars then start at x 3.5, with tops at
        // 6.5, 11.5 and 16.5, each 2 high.
        const auto top = innerHeight * 0.5f - 0.5f + barPitch * (float) i;
        g.fillRoundedRectangle (left, top, barWidth, barHeight, barCorner);
    }
}
} // namespace Gui
