/*
 * Draws a StatusStrip: setStatus stores a state number and a text and asks for a repaint only when
 * either differs, and paint maps the state to a background and text colour pair, fills the strip
 * and centres the text within side insets.
 */
#include "gui/StatusStrip.h"

namespace
{
constexpr int textInset = 8;
// The font height follows the strip's height: a 30 px strip gets 0.7 × 30 = 21 px text, with 8 px
// kept clear on the left and right.
constexpr float textHeightFactor = 0.7f;

struct StripColours
{
    juce::Colour background;
    juce::Colour text;
};

// An unknown state draws nothing.
bool coloursFor (int state, StripColours& colours)
{
    switch (state)
    {
        case StatusStrip::normal: colours = { juce::Colour (0xffffffff), juce::Colour (0xff000000) }; return true;
        case StatusStrip::searching: colours = { juce::Colour (0xffffd54f), juce::Colour (0xff000000) }; return true;
        case StatusStrip::fault: colours = { juce::Colour (0xffd32f2f), juce::Colour (0xffffffff) }; return true;
        default: return false;
    }
}
} // namespace

StatusStrip::StatusStrip()
{
    setInterceptsMouseClicks (false, false);
}

StatusStrip::~StatusStrip() = default;

void StatusStrip::setStatus (int newState, const juce::String& newText)
{
    if (newState == state && newText == text)
        return;

    state = newState;
    text = newText;
    repaint();
}

void StatusStrip::paint (juce::Graphics& g)
{
    StripColours colours;
    // An unknown state returns before any drawing, so the strip paints nothing at all.
    if (! coloursFor (state, colours))
        return;

    g.fillAll (colours.background);
    g.setColour (colours.text);
    g.setFont (juce::Font (textHeightFactor * (float) getHeight()));
    g.drawText (text, juce::Rectangle<int> (textInset, 0, juce::jmax (getWidth() - 2 * textInset, 0), juce::jmax (getHeight(), 0)),
                juce::Justification::centred, true);
}
