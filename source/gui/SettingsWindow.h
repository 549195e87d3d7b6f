#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The "Settings" window: a tabbed component that the editor fills. It is
// built hidden, and closing it only hides it; the editor owns it.
class SettingsWindow : public juce::DocumentWindow
{
public:
    SettingsWindow();
    ~SettingsWindow() override;

    void closeButtonPressed() override;

    std::unique_ptr<juce::TabbedComponent> tabs;

    static constexpr juce::uint32 backgroundColour = 0xff2f4f4f;

private:
    JUCE_DECLARE_NON_COPYABLE (SettingsWindow)
};
