#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A small message box with an OK button, an optional abort button and an
// answer callback. It shows itself on construction (or, made hidden, when
// `show` is called), answers at most once and deletes itself when answered
// or closed; keep a SafePointer to follow it.
class InfoWindow : public juce::DocumentWindow
{
public:
    InfoWindow (const juce::String& title, const juce::String& message, const juce::String& okText,
                const juce::String& abortText, std::function<void (bool)> answerCallback, bool showNow = true);

    // Centres the window on the screen, on top, and brings it to the front.
    void show();

    void closeButtonPressed() override;

    // Adds text below the message that the user can select and copy.
    void showSelectableText (const juce::String& text);

    static constexpr juce::uint32 backgroundColour = 0xff30514c;

private:
    void deliver (bool ok);

    std::function<void (bool)> answerCallback;
    bool answered = false;

    JUCE_DECLARE_NON_COPYABLE (InfoWindow)
};
