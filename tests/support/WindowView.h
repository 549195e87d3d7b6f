#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace QrvTest
{
// A top-level window as the window system sees it (the X server, Windows'
// window manager), not as JUCE believes it is: whether it is shown
// (viewable), where its content is on the screen and its title.
struct WindowView
{
    unsigned long id = 0;
    bool exists = false;
    bool viewable = false;
    juce::Rectangle<int> bounds;
    juce::String title;
};

// The window behind a desktop component (its peer's native handle); a
// component without a peer gives a view that doesn't exist.
WindowView windowViewOf (const juce::Component& window);

// The top-level windows of this process that the window system shows now.
// Test programs share one display: windows of other processes are left out.
std::vector<WindowView> viewableWindowsOfThisProcess();

// How many of those carry the title.
int countViewableWindowsTitled (const juce::String& title);

// Moves the pointer to a point of the screen, as the user's mouse would.
void movePointerTo (juce::Point<int> screenPosition);

// Types the keys on the keyboard, one after another, as the user would:
// they go where the window system sends them. Digits, letters, "." and
// "\n" for the return key.
void typeKeys (const juce::String& keys);
} // namespace QrvTest
