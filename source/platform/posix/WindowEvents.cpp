// JUCE's X declarations (its connection to the display, its X functions) and
// its run loop's way to hand a connection's events to their handler.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/WindowEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace QRV::Platform
{
bool WindowEvents::canBeLeftWaiting()
{
    return true;
}

void WindowEvents::handleWaiting()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr)
        return;
    auto* display = windowSystem->getDisplay();
    if (display == nullptr)
        return;

    int connection = -1;
    {
        // What Xlib holds already: no request to the server.
        juce::XWindowSystemUtilities::ScopedXLock lock;
        const auto& x = *juce::X11Symbols::getInstance();
        if (x.xEventsQueued (display, QueuedAlready) == 0)
            return;
        connection = x.xConnectionNumber (display);
    }
    // JUCE's own handler for the connection, as when it has data: it takes
    // every event Xlib holds.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
}
} // namespace QRV::Platform
