#pragma once

#include <juce_events/juce_events.h>

namespace Gui
{
// Has JUCE handle the window system's events that wait unhandled where the
// platform can leave them so (QRV::Platform::WindowEvents), within a few
// milliseconds: a click on the editor or on the program's window is handled
// when it is made, whether or not the mouse moves after it.
class WaitingEventsWatch : private juce::Timer
{
public:
    WaitingEventsWatch();
    ~WaitingEventsWatch() override;

    static constexpr int intervalMs = 10;

private:
    void timerCallback() override;
};
} // namespace Gui
