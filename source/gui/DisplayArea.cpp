/*
 * Uses JUCE's display list to find the usable area of a screen for a window and to move a
 * rectangle inside an area. Every call reads the desktop's displays again.
 */
#include "gui/DisplayArea.h"

juce::Rectangle<int> DisplayArea::workAreaFor (juce::Rectangle<int> window)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const juce::Displays::Display* display = nullptr;
    // getDisplayForRect is asked only when some display's user area overlaps the window. Otherwise
    // the display nearest the window's centre is used.
    for (const auto& each : displays.displays)
        if (each.userArea.intersects (window))
            display = displays.getDisplayForRect (window);
    if (display == nullptr)
        display = displays.getDisplayForPoint (window.getCentre());
    return display != nullptr ? display->userArea : juce::Rectangle<int>();
}

juce::Rectangle<int> DisplayArea::mainWorkArea()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return display != nullptr ? display->userArea : juce::Rectangle<int>();
}

juce::Rectangle<int> DisplayArea::movedInto (juce::Rectangle<int> window, juce::Rectangle<int> area)
{
    // The upper bound never falls below the left edge. With area x from 0 to 1920, an 800-wide
    // window at x 1500 goes to 1120, and a 2000-wide one goes to 0.
    const int x = juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - window.getWidth()), window.getX());
    const int y = juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - window.getHeight()), window.getY());
    return window.withPosition (x, y);
}
