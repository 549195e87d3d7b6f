#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Gui
{
// The three-bar button that opens the editor's menu. Its owner sets what a
// click does through the button's click callback.
class HamburgerButton : public juce::Button
{
public:
    explicit HamburgerButton (const juce::String& buttonName);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE (HamburgerButton)
};
} // namespace Gui
