/*
 * Runs the platform's handler for waiting window events every 10 ms.
 */
#include "gui/WaitingEventsWatch.h"

#include "platform/WindowEvents.h"

namespace Gui
{
WaitingEventsWatch::WaitingEventsWatch()
{
    // Where the platform can't leave events waiting, the timer never starts.
    if (QRV::Platform::WindowEvents::canBeLeftWaiting())
        startTimer (intervalMs);
}

WaitingEventsWatch::~WaitingEventsWatch()
{
    stopTimer();
}

void WaitingEventsWatch::timerCallback()
{
    QRV::Platform::WindowEvents::handleWaiting();
}
} // namespace Gui
