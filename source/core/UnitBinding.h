#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace QRV
{
// The unit an instance is bound to, as the state tree holds it: its address
// (DEVICE_IP), data port (DEVICE_PORT), the link flag (CONNECTION) and the
// HTTP port its requests go to.
class UnitBinding
{
public:
    static constexpr int defaultHttpPort = 80;

    static juce::String addressOf (const juce::ValueTree& state);
    static int httpPortOf (const juce::ValueTree& state);

    // True while CONNECTION holds and a unit address is set.
    static bool isConnected (const juce::ValueTree& state);

    // Lets go of the unit: no address, no data port, no connection.
    static void clear (juce::ValueTree& state);
};
} // namespace QRV
