#include "gui/SettingsWindow.h"

SettingsWindow::SettingsWindow()
    : juce::DocumentWindow ("Settings", juce::Colour (backgroundColour), juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    setSize (400, 300);

    // The window takes its size from the tabs: they start at the window's.
    tabs = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtTop);
    tabs->setSize (400, 300);
    setContentNonOwned (tabs.get(), true);
}

SettingsWindow::~SettingsWindow()
{
    // The window must let go of the tabs before they are deleted.
    clearContentComponent();
    tabs.reset();
}

void SettingsWindow::closeButtonPressed()
{
    setVisible (false);
}
