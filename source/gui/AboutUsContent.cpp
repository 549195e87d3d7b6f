/*
 * Builds the about box body: a Close button and a web link as children, version and serial lines
 * fixed at construction, and a logo decoded from embedded assets. paint draws the logo and both
 * lines at fixed spots, resized places the two buttons, and the Close button passes closing to the
 * enclosing window.
 */
#include "gui/AboutUsContent.h"

#include "gui/InfoWindow.h"

#include <QrvAssets.h>

namespace
{
juce::String withoutScheme (const juce::String& url)
{
    return url.fromFirstOccurrenceOf ("://", false, false);
}
} // namespace

// The label is joined to the serial number with nothing between, so it must carry its own
// separator.
AboutUsContent::AboutUsContent (const juce::String& serialNumber, const juce::String& versionText,
                                const juce::String& serialLabel)
    : closeButton (std::make_unique<juce::TextButton> ("new button")),
      link (std::make_unique<Gui::WebLinkButton>()),
      versionLine ("Version: " + versionText),
      serialLine (serialLabel + serialNumber)
{
    closeButton->setButtonText (juce::translate ("Close"));
    closeButton->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    closeButton->addListener (this);
    addAndMakeVisible (*closeButton);

    const juce::String site (makerSiteUrl);
    link->setURL (juce::URL (site));
    link->setButtonText (juce::translate (withoutScheme (site)));
    link->setTooltip (juce::translate (withoutScheme (site)));
    link->setColour (juce::HyperlinkButton::textColourId, juce::Colours::white);
    addAndMakeVisible (*link);

    // Decoded here, not through the image cache: the box is rare and short-lived.
    logo = juce::ImageFileFormat::loadFrom (QrvAssets::maker_logo_png, (size_t) QrvAssets::maker_logo_pngSize);
}

AboutUsContent::~AboutUsContent() = default;

void AboutUsContent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (InfoWindow::backgroundColour));
    g.setColour (juce::Colours::white);
    // Logo at x 50, width 200: centred in the 300-wide box, with 50 on each side.
    g.drawImage (logo, juce::Rectangle<float> (50.0f, 30.0f, 200.0f, 36.0f), juce::RectanglePlacement::stretchToFit);

    g.setFont (juce::Font (13.0f));
    // Both lines span the full 300 width, so centred justification centres them in the box.
    g.drawText (versionLine, juce::Rectangle<int> (0, 100, 300, 24), juce::Justification::centred, true);
    g.drawText (serialLine, juce::Rectangle<int> (0, 175, 300, 24), juce::Justification::centred, true);
}

void AboutUsContent::resized()
{
    // 112 + 78 / 2 = 151 and 75 + 150 / 2 = 150: both buttons sit about the box's centre line.
    closeButton->setBounds (112, 240, 78, 24);
    link->setBounds (75, 137, 150, 20);
}

void AboutUsContent::buttonClicked (juce::Button* button)
{
    // Only the Close button has this content as its listener, but other buttons are ignored
    // anyway.
    if (button != closeButton.get())
        return;

    // Closing deletes the window and this content with it.
    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        window->closeButtonPressed();
}
