#pragma once

namespace QRV::Platform
{
// Window system events that JUCE has read from the window system but not
// handled yet.
//
// On X, JUCE handles events when its connection to the display has data to
// read. Xlib reads every event that has arrived whenever it waits for an
// answer from the server (JUCE asks while it paints, from timers), and
// keeps them in its own queue: the connection then has nothing to read,
// and those events wait for the next one that comes. A click on a window
// whose pointer then rests was handled only when the mouse moved again, or
// never. Windows hands every message to the window's queue: nothing waits.
class WindowEvents
{
public:
    // Whether events can be left waiting that way on this platform.
    static bool canBeLeftWaiting();

    // Has JUCE handle any such events now. Message thread only.
    static void handleWaiting();
};
} // namespace QRV::Platform
