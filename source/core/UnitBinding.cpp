#include "core/UnitBinding.h"

#include "base/Identifiers.h"

namespace QRV
{
juce::String UnitBinding::addressOf (const juce::ValueTree& state)
{
    return state[DEVICE_IP].toString();
}

int UnitBinding::httpPortOf (const juce::ValueTree& state)
{
    return (int) state.getProperty (HTTP_PORT, defaultHttpPort);
}

bool UnitBinding::isConnected (const juce::ValueTree& state)
{
    return (bool) state[CONNECTION] && addressOf (state).isNotEmpty();
}

void UnitBinding::clear (juce::ValueTree& state)
{
    // In this order: listeners of DEVICE_IP see the port and the connection
    // of the unit being let go.
    state.setProperty (DEVICE_IP, juce::String(), nullptr);
    state.setProperty (DEVICE_PORT, 0, nullptr);
    state.setProperty (CONNECTION, false, nullptr);
}
} // namespace QRV
