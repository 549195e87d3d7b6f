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

// Has the window system hand the window a click of the left button at a
// point of its content (physical pixels from its top left), press and
// release, as it passes on the user's click: wherever the shared display's
// pointer is and whatever other windows lie over it. The window system has
// the click when this returns.
void clickWindowAt (const juce::Component& window, juce::Point<int> point);

// Presses (or lets go of) one key on the keyboard, as the user would: it goes
// where the window system sends it. Digits, letters, "." and "\n" for the
// return key. A shortcut (a dialog's Return) is seen only while its key is
// down: pump the message loop before letting go.
void pressKey (juce::juce_wchar key, bool down);

// True while the window system sends the keyboard's keys to the window
// (the X input focus, Windows' foreground window).
bool hasInputFocus (const juce::Component& window);

// Types the keys one after another, each pressed and let go at once.
void typeKeys (const juce::String& keys);
} // namespace QrvTest
