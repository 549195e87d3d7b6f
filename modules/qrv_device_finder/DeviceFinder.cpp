#include "qrv_device_finder/DeviceFinder.h"

#include "core/Identifiers.h"

namespace QRV
{
DeviceFinder::DeviceFinder (TcpIp& client, Broadcast& broadcaster, juce::ValueTree& tree)
    : tcpIp (client), broadcast (broadcaster), state (tree), dnameArray (DNAME_ARRAY)
{
    state.addListener (this);
    state.appendChild (dnameArray, nullptr);
}

DeviceFinder::~DeviceFinder()
{
    state.removeListener (this);
}
} // namespace QRV
