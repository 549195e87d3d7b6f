/*
 * Paints a connection status strip. It shows a coloured dot with a faint glow, a state word, an IP
 * address taken from a bound juce::Value, and a version text aligned to the right. getLayout works
 * out every box and font from the current height, width and margin each time the strip paints. The
 * setters only store their value and repaint, and the Value listener repaints when the address
 * changes.
 */
#include "gui/StatusBar.h"

#include "gui/Palette.h"

namespace Gui
{
namespace
{
    constexpr int glowSpread = 3;
    constexpr float glowAlpha = 0.35f;
    constexpr int maximumDotSize = 11;

    // The widest texts each box must hold, so nothing moves when the state
    // or the address changes.
    const char* const widestWord = "Searching...";
    const char* const widestAddress = "000.000.000.000";

    juce::Font atHeight (const juce::Font& font, float height, float lowest, float highest)
    {
        // The font height follows the bar's height but stays within [lowest, highest].
        return font.withHeight (juce::jlimit (lowest, highest, height));
    }

    int textWidth (const juce::Font& font, const juce::String& text)
    {
        return (int) font.getStringWidthFloat (text);
    }
} // namespace

StatusBar::StatusBar()
{
    ipValue.addListener (this);
}

StatusBar::~StatusBar()
{
    ipValue.removeListener (this);
}

void StatusBar::setState (State newState)
{
    // Setting the same state again does not repaint.
    if (newState == state)
        return;

    state = newState;
    repaint();
}

void StatusBar::setVersionText (const juce::String& text)
{
    versionText = text;
    repaint();
}

void StatusBar::setFonts (const juce::Font& newLabelFont, const juce::Font& newIpFont)
{
    labelFont = newLabelFont;
    ipFont = newIpFont;
    repaint();
}

void StatusBar::setHorizontalMargin (int margin)
{
    horizontalMargin = margin;
    repaint();
}

void StatusBar::bindIpValue (juce::Value& source)
{
    ipValue.removeListener (this);
    // After referTo, ipValue shares the source's underlying value; the listener is added again
    // around the switch.
    ipValue.referTo (source);
    ipValue.addListener (this);
    repaint();
}

void StatusBar::valueChanged (juce::Value&)
{
    repaint();
}

juce::String StatusBar::wordFor (State forState)
{
    switch (forState)
    {
        case State::searching: return "Searching...";
        case State::connected: return "Connected";
        case State::noDevice:
        // Any state not named above reads as "No Device".
        default: return "No Device";
    }
}

juce::Colour StatusBar::dotColourFor (State forState)
{
    switch (forState)
    {
        case State::searching: return Palette::statusSearching;
        case State::connected: return Palette::statusConnected;
        case State::noDevice:
        default: return Palette::statusNoDevice;
    }
}

StatusBar::Layout StatusBar::getLayout() const
{
    // For height 32, margin 10 and width 400: contentWidth 380, quarter 8, inset 12, dotSize 11,
    // dot at (22, 11), glow at (19, 8) sized 17.
    const auto height = juce::jmax (getHeight(), 0);
    const auto margin = horizontalMargin;
    const auto contentWidth = juce::jmax (getWidth() - 2 * margin, 0);
    const auto quarter = height / 4;
    const auto inset = quarter + quarter / 2;
    // At heights below 4 this size is negative. That is why the glow size is clamped to 0 and
    // paint skips an empty dot.
    const auto dotSize = juce::jmin (height - 4, maximumDotSize);

    Layout layout;
    const auto dotX = margin + inset;
    const auto dotY = height / 2 - dotSize / 2;
    const auto glowSize = juce::jmax (dotSize + 2 * glowSpread, 0);
    layout.glow = { dotX - glowSpread, dotY - glowSpread, glowSize, glowSize };
    layout.dot = { dotX, dotY, dotSize, dotSize };

    layout.wordFont = atHeight (labelFont, 0.4f * (float) height, 10.0f, 16.0f);
    const auto wordX = dotX + dotSize + quarter;
    // The word and address share the room from wordX to the right margin; room is never negative.
    const auto room = juce::jmax (margin + contentWidth - wordX, 0);
    // The box holds the widest state word plus a quarter of the height, so it does not change
    // width between states.
    const auto wordWidth = juce::jmin (room, textWidth (layout.wordFont, widestWord) + quarter);
    layout.word = { wordX, 0, wordWidth, height };

    layout.addressFont = atHeight (ipFont, 0.45f * (float) height, 11.0f, 18.0f);
    // Because wordWidth never exceeds room, the address gets what is left, capped at the width of
    // the widest address.
    const auto addressWidth = juce::jmin (room - wordWidth, textWidth (layout.addressFont, widestAddress) + quarter);
    layout.address = { wordX + wordWidth, 0, addressWidth, height };

    // The version ends as far inside the right margin as the dot starts
    // inside the left one.
    layout.versionFont = atHeight (labelFont, 0.3f * (float) height, 10.0f, 13.0f);
    // The version box ends `inset` pixels before the right margin; versionRoom never goes below 0.
    const auto versionRoom = contentWidth - juce::jmin (contentWidth, inset);
    const auto versionWidth = juce::jmin (versionRoom, textWidth (layout.versionFont, versionText) + quarter);
    layout.version = { margin + versionRoom - versionWidth, 0, versionWidth, height };

    return layout;
}

void StatusBar::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient::vertical (Palette::statusBarTop, 0.0f, Palette::statusBarBottom,
                                                       (float) getHeight()));
    g.fillAll();

    const auto layout = getLayout();
    const auto dotColour = dotColourFor (state);
    // The glow is drawn first at 35 % opacity, so the solid dot covers its centre.
    g.setColour (dotColour.withAlpha (glowAlpha));
    g.fillEllipse (layout.glow.toFloat());
    g.setColour (dotColour);
    if (! layout.dot.isEmpty())
        g.fillEllipse (layout.dot.toFloat());

    const auto leftCentred = juce::Justification::centredLeft;
    g.setColour (Palette::statusText);
    g.setFont (layout.wordFont);
    // The last argument makes text that does not fit its box end in an ellipsis.
    g.drawText (wordFor (state), layout.word, leftCentred, true);

    g.setColour (Palette::statusIpText);
    g.setFont (layout.addressFont);
    g.drawText (ipValue.toString(), layout.address, leftCentred, true);

    g.setColour (Palette::textMuted);
    g.setFont (layout.versionFont);
    g.drawText (versionText, layout.version, juce::Justification::centredRight, true);
}
} // namespace Gui
