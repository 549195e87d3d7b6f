#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The about box: the maker's logo, the program's version, the current unit's
// serial number, a link to the maker's site and a Close button. It shows
// itself on construction and deletes itself when closed.
class AboutUs : public juce::DocumentWindow
{
public:
    AboutUs (const juce::String& title, juce::Colour background, const juce::String& serialNumber,
             const juce::String& versionText, const juce::String& serialLabel);

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE (AboutUs)
};
