/*
 * A LookAndFeel_V4 that sets palette colours in its constructor and draws text-button outlines and
 * combo boxes itself. Text buttons and combo boxes get the medium font, or a height-14 font until
 * setFonts supplies a medium font with real height. Helpers work out the half-pixel outline
 * rectangle and the chevron path from the component size.
 */
#include "gui/ChromeLookAndFeel.h"

#include "gui/Palette.h"

namespace Gui
{
namespace
{
    constexpr float cornerSize = 3.0f;
    constexpr float outlineThickness = 1.0f;
    constexpr float hoverBrightening = 0.15f;
    // Brighter than the hover amount, so a press stands out from a hover.
    constexpr float pressBrightening = 0.3f;
    constexpr float arrowInsetFactor = 0.35f;
    constexpr float arrowThickness = 1.5f;
    constexpr float defaultTextHeight = 14.0f;

    // JUCE never lets a font be lower than its minimum height: a font made
    // with height 0 stands for "not given yet".
    bool hasHeight (const juce::Font& font)
    {
        // A font given exactly the minimum height also counts as not given.
        return font.getHeight() > juce::Font (0.0f).getHeight();
    }
} // namespace

ChromeLookAndFeel::ChromeLookAndFeel()
{
    setColour (juce::TextButton::textColourOffId, Palette::buttonText);
    setColour (juce::TextButton::textColourOnId, Palette::buttonText);
    setColour (juce::ComboBox::backgroundColourId, Palette::controlBackground);
    setColour (juce::ComboBox::outlineColourId, Palette::comboOutline);
    setColour (juce::ComboBox::textColourId, Palette::textPrimary);
    setColour (juce::PopupMenu::backgroundColourId, Palette::controlBackground);
    setColour (juce::PopupMenu::textColourId, Palette::textPrimary);
}

ChromeLookAndFeel::~ChromeLookAndFeel() = default;

void ChromeLookAndFeel::setFonts (const juce::Font& regular, const juce::Font& medium, const juce::Font& semibold)
{
    regularFont = regular;
    mediumFont = medium;
    semiboldFont = semibold;
    // Only the regular face becomes the default typeface; the medium and semibold fonts are just
    // stored.
    setDefaultSansSerifTypeface (regular.getTypefacePtr());
}

juce::Colour ChromeLookAndFeel::outlineColourFor (bool highlighted, bool down)
{
    // Checked first, so a button that is both highlighted and down gets the press colour.
    if (down)
        return Palette::controlOutline.brighter (pressBrightening);
    if (highlighted)
        return Palette::controlOutline.brighter (hoverBrightening);
    return Palette::controlOutline;
}

juce::Rectangle<float> ChromeLookAndFeel::outlineBounds (int width, int height)
{
    // Half-pixel offset keeps a 1-pixel stroke on whole pixels. 80 x 24 gives (0.5, 0.5, 79, 23);
    // a width or height of 0 gives 0 rather than -1.
    return { 0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0) };
}

// Every button gets the same outline, whatever its own colour says.
void ChromeLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The button's own colour is ignored and nothing is filled; only the outline is drawn.
    g.setColour (outlineColourFor (shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown));
    g.drawRoundedRectangle (outlineBounds (button.getWidth(), button.getHeight()), cornerSize, outlineThickness);
}

juce::Font ChromeLookAndFeel::labelFont() const
{
    // Falls back until setFonts has given a medium font with real height.
    return hasHeight (mediumFont) ? mediumFont : juce::Font (defaultTextHeight);
}

juce::Font ChromeLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return labelFont();
}

juce::Font ChromeLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return labelFont();
}

// A downward chevron in the square at the box's right end, its size following
// the box height.
juce::Path ChromeLookAndFeel::arrowPath (int width, int height)
{
    // Width 100, height 24: side 24, zone x 76; reduced by 0.35 * 24 = 8.4 it becomes (84.4, 8.4,
    // 7.2, 7.2). The chevron runs (84.4, 8.4) to (88, 15.6) to (91.6, 8.4).
    const auto side = juce::jmin (width, height);
    const auto zone = juce::Rectangle<float> ((float) (width - side), 0.0f, (float) side, (float) height)
                          .reduced (arrowInsetFactor * (float) height);

    juce::Path arrow;
    arrow.startNewSubPath (zone.getX(), zone.getY());
    arrow.lineTo (zone.getX() + zone.getWidth() / 2.0f, zone.getBottom());
    arrow.lineTo (zone.getRight(), zone.getY());
    return arrow;
}

// The button geometry and press state are ignored; the arrow zone comes from width and height
// alone.
void ChromeLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                      juce::ComboBox&)
{
    const auto bounds = outlineBounds (width, height);
    g.setColour (Palette::controlBackground);
    g.fillRoundedRectangle (bounds, cornerSize);
    g.setColour (Palette::comboOutline);
    g.drawRoundedRectangle (bounds, cornerSize, outlineThickness);

    g.setColour (Palette::textMuted);
    // Mitered joins with butt ends keep the chevron's tip sharp and its ends square.
    g.strokePath (arrowPath (width, height),
                  juce::PathStrokeType (arrowThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
} // namespace Gui
