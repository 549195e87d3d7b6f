#include "gui/SettingsWindow.h"

SettingsWindow::SettingsWindow()
    : juce::DocumentWindow ("Settings", juce::Colour (backgroundColour), juce::DocumentWindow::allButtons, false)
{
    // Built off the desktop and added last: switching to the native title bar
    // recreates a window that is already on the desktop and brings it to the
    // front, which maps it on X although the component stays hidden (a dead
    // window on screen).
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    setSize (400, 300);

    // The window takes its size from the tabs: they start at the window's.
    tabs = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtTop);
    tabs->setSize (400, 300);
    setContentNonOwned (tabs.get(), true);

    addToDesktop();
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
