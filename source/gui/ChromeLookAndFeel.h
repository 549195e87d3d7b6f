#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Gui
{
// The editor's look-and-feel: outlined text buttons and dark combo boxes and
// popup menus in the palette's colours, the Medium weight for their text.
// Everything else is LookAndFeel_V4's default dark scheme.
class ChromeLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ChromeLookAndFeel();
    ~ChromeLookAndFeel() override;

    // Stores the three weights and makes the regular one's typeface the
    // default sans-serif typeface of this look-and-feel.
    void setFonts (const juce::Font& regular, const juce::Font& medium, const juce::Font& semibold);

    // The outline colour of a button in the given mouse state; a press wins
    // over a hover. Shared with the hamburger button.
    static juce::Colour outlineColourFor (bool highlighted, bool down);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

private:
    juce::Font labelFont() const;
    static juce::Rectangle<float> outlineBounds (int width, int height);
    static juce::Path arrowPath (int width, int height);

    juce::Font regularFont { 14.0f };
    juce::Font mediumFont { 0.0f };
    juce::Font semiboldFont { 0.0f }; // kept for the editor's other parts; nothing here draws with it

    JUCE_DECLARE_NON_COPYABLE (ChromeLookAndFeel)
};
} // namespace Gui
