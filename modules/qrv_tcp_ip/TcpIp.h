#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace QRV
{
// The HTTP client that talks to the unit.
class TcpIp : private juce::ValueTree::Listener
{
public:
    TcpIp (const juce::String& deviceName, juce::ValueTree& state);
    ~TcpIp() override;

private:
    juce::ValueTree& state;
    const juce::String deviceName;

    JUCE_DECLARE_NON_COPYABLE (TcpIp)
};
} // namespace QRV
