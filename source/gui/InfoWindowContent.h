#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The body of an InfoWindow: the message and its one or two buttons.
class InfoWindowContent : public juce::Component, private juce::Button::Listener
{
public:
    InfoWindowContent (const juce::String& message, const juce::String& okText, const juce::String& abortText,
                       std::function<void (bool)> answer);
    ~InfoWindowContent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::String& getMessage() const noexcept { return message; }

    // Text the user may want to take elsewhere (an address that could not be
    // opened): shown below the message in a read-only field, where it can be
    // selected and copied.
    void setSelectableText (const juce::String& text);
    juce::TextEditor* getSelectableText() const noexcept { return selectableText.get(); }

private:
    void buttonClicked (juce::Button*) override;
    void addButton (juce::TextButton& button, const juce::String& text);
    juce::Rectangle<int> messageArea() const;

    std::unique_ptr<juce::TextButton> okButton;
    std::unique_ptr<juce::TextButton> abortButton;
    std::unique_ptr<juce::TextEditor> selectableText;
    juce::String message;
    std::function<void (bool)> answer;

    JUCE_DECLARE_NON_COPYABLE (InfoWindowContent)
};
