/*
 * On Windows canBeLeftWaiting answers false and handleWaiting does nothing.
 */
#include "platform/WindowEvents.h"

namespace QRV::Platform
{
bool WindowEvents::canBeLeftWaiting()
{
    return false;
}

void WindowEvents::handleWaiting()
{
}
} // namespace QRV::Platform
