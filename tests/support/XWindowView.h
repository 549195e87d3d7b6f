#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace QrvTest
{
// A top-level window as the X server sees it, not as JUCE believes it is:
// whether it is mapped and viewable, where it is on the screen and its title.
struct XWindowView
{
    unsigned long id = 0;
    bool exists = false;
    bool viewable = false;
    juce::Rectangle<int> bounds;
    juce::String title;
};

// The window behind a desktop component (its peer's native handle); a
// component without a peer gives a view that doesn't exist.
XWindowView xViewOf (const juce::Component& window);

// The top-level windows of this process that the X server shows now. Test
// programs share one display: windows of other processes are left out.
std::vector<XWindowView> viewableWindowsOfThisProcess();

// How many of those carry the title.
int countViewableWindowsTitled (const juce::String& title);

// Moves the pointer to a point of the screen, as the user's mouse would.
void movePointerTo (juce::Point<int> screenPosition);
} // namespace QrvTest
