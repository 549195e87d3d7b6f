#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Where on the screen a window may lie: the work area of the display it is
// on (for a window beside every display, of the nearest one).
class DisplayArea
{
public:
    // Empty when no display is known (no window system).
    static juce::Rectangle<int> workAreaFor (juce::Rectangle<int> window);
    static juce::Rectangle<int> mainWorkArea();

    // The window moved, as little as it takes, to lie within the area; a
    // window larger than the area keeps its top left corner in it.
    static juce::Rectangle<int> movedInto (juce::Rectangle<int> window, juce::Rectangle<int> area);
};
