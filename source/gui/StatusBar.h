#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Gui
{
// The bar along the bottom of the editor: a status dot with a soft glow, the
// status word, the unit's address and, at the right end, the version text.
class StatusBar : public juce::Component, private juce::Value::Listener
{
public:
    // What the dot and the word show.
    enum class State
    {
        noDevice,
        searching,
        connected
    };

    // Where paint puts things, for the current size and settings.
    struct Layout
    {
        juce::Rectangle<int> glow;
        juce::Rectangle<int> dot;
        juce::Rectangle<int> word;
        juce::Rectangle<int> address;
        juce::Rectangle<int> version;
        juce::Font wordFont;
        juce::Font addressFont;
        juce::Font versionFont;
    };

    StatusBar();
    ~StatusBar() override;

    void setState (State newState);
    void setVersionText (const juce::String& text);
    void setFonts (const juce::Font& newLabelFont, const juce::Font& newIpFont);
    void setHorizontalMargin (int margin);

    // Shows the address held by `source` from now on.
    void bindIpValue (juce::Value& source);

    State getState() const noexcept { return state; }
    Layout getLayout() const;

    // The status word for a state.
    static juce::String wordFor (State state);
    static juce::Colour dotColourFor (State state);

    void paint (juce::Graphics&) override;

private:
    void valueChanged (juce::Value&) override;

    juce::Value ipValue;
    State state = State::noDevice;
    juce::String versionText;
    juce::Font labelFont { 13.0f };
    juce::Font ipFont { 15.0f };
    int horizontalMargin = 0;

    JUCE_DECLARE_NON_COPYABLE (StatusBar)
};
} // namespace Gui
