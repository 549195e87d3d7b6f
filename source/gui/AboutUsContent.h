#pragma once

#include "gui/WebLinkButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The body of the about box, laid out for its fixed 300 x 300 window.
class AboutUsContent : public juce::Component, private juce::Button::Listener
{
public:
    AboutUsContent (const juce::String& serialNumber, const juce::String& versionText, const juce::String& serialLabel);
    ~AboutUsContent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The maker's web site, which the link opens and shows without its scheme.
    static constexpr const char* makerSiteUrl = "https://www.quorvane.com";

    const juce::String& getVersionLine() const { return versionLine; }
    const juce::String& getSerialLine() const { return serialLine; }
    const juce::Image& getLogo() const { return logo; }

private:
    void buttonClicked (juce::Button*) override;

    std::unique_ptr<juce::TextButton> closeButton;
    std::unique_ptr<Gui::WebLinkButton> link;
    juce::String versionLine;
    juce::String serialLine;
    juce::Image logo;

    JUCE_DECLARE_NON_COPYABLE (AboutUsContent)
};
