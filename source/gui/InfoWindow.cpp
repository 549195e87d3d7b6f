#include "gui/InfoWindow.h"

#include "gui/InfoWindowContent.h"

InfoWindow::InfoWindow (const juce::String& title, const juce::String& message, const juce::String& okText,
                        const juce::String& abortText, std::function<void (bool)> callback, bool showNow)
    : juce::DocumentWindow (title, juce::Colour (backgroundColour), juce::DocumentWindow::closeButton, showNow),
      answerCallback (std::move (callback))
{
    setContentOwned (new InfoWindowContent (message, okText, abortText, [this] (bool ok) { deliver (ok); }), false);
    setUsingNativeTitleBar (true);
    centreWithSize (340, 200);
    if (showNow)
        show();
}

// One made hidden is not on the desktop until now: a window of the window
// system's, even one never shown, may be mapped by it.
void InfoWindow::show()
{
    if (! isOnDesktop())
        addToDesktop();
    centreWithSize (340, 200);
    setAlwaysOnTop (true);
    setVisible (true);
    toFront (true);
}

void InfoWindow::showSelectableText (const juce::String& text)
{
    if (auto* content = dynamic_cast<InfoWindowContent*> (getContentComponent()))
        content->setSelectableText (text);
}

void InfoWindow::closeButtonPressed()
{
    deliver (false);
}

void InfoWindow::deliver (bool ok)
{
    if (! answered)
    {
        answered = true;
        if (answerCallback)
            answerCallback (ok);
    }
    delete this;
}
