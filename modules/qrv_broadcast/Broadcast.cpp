#include "qrv_broadcast/Broadcast.h"

#include "core/Identifiers.h"

namespace QRV
{
Broadcast::Broadcast (const juce::String& name, juce::ValueTree& tree)
    : state (tree), deviceName (name), deviceIpList (DEVICE_IP_LIST)
{
    state.addListener (this);
    state.appendChild (deviceIpList, nullptr);
}

Broadcast::~Broadcast()
{
    state.removeListener (this);
}

void Broadcast::requestStop()
{
    stopRequested.store (true);
}
} // namespace QRV
