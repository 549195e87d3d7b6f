/*
 * A fixed 300 by 300 window that owns its content and frees itself when closed.
 */
#include "gui/AboutUs.h"

#include "gui/AboutUsContent.h"

AboutUs::AboutUs (const juce::String& title, juce::Colour background, const juce::String& serialNumber,
                  const juce::String& versionText, const juce::String& serialLabel)
    : juce::DocumentWindow (title, background, juce::DocumentWindow::closeButton, true)
{
    setContentOwned (new AboutUsContent (serialNumber, versionText, serialLabel), false);
    setUsingNativeTitleBar (true);
    centreWithSize (300, 300);
    setVisible (true);
}

void AboutUs::closeButtonPressed()
{
    // Whoever opened the window must not keep its pointer or delete it after it closes.
    delete this;
}
