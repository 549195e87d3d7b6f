#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

namespace QRV
{
// Finds units by UDP broadcast on every IPv4 interface.
class Broadcast : private juce::ValueTree::Listener
{
public:
    Broadcast (const juce::String& deviceName, juce::ValueTree& state);
    ~Broadcast() override;

    // Makes a discovery pass under way return early.
    void requestStop();

    // The unit address tried by unicast when no broadcast got an answer.
    juce::String fallbackAddress;

private:
    juce::ValueTree& state;
    const juce::String deviceName;
    std::atomic<bool> stopRequested { false };
    juce::ValueTree deviceIpList;

    JUCE_DECLARE_NON_COPYABLE (Broadcast)
};
} // namespace QRV
