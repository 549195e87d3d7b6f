#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A coloured text strip under a VU meter: white when all is well, amber while
// searching, red on a fault. Clicks pass through it.
class StatusStrip : public juce::Component
{
public:
    enum State
    {
        normal = 0,
        searching = 1,
        fault = 2
    };

    StatusStrip();
    ~StatusStrip() override;

    // Repaints only when the state or the text changes.
    void setStatus (int newState, const juce::String& newText);

    int getState() const noexcept { return state; }
    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics&) override;

private:
    int state = searching;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE (StatusStrip)
};
