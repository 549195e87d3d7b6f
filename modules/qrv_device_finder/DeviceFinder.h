#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace QRV
{
class TcpIp;
class Broadcast;

// Searches for the unit: the stored address first, then by broadcast; checks
// serial numbers and reads the data port.
class DeviceFinder : private juce::ValueTree::Listener
{
public:
    DeviceFinder (TcpIp& tcpIp, Broadcast& broadcast, juce::ValueTree& state);
    ~DeviceFinder() override;

private:
    TcpIp& tcpIp;
    Broadcast& broadcast;
    juce::ValueTree& state;
    juce::ValueTree dnameArray;

    JUCE_DECLARE_NON_COPYABLE (DeviceFinder)
};
} // namespace QRV
