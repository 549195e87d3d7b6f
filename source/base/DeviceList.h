#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <utility>
#include <vector>

namespace QRV
{
// The units found, as the state tree keeps them: DEVICE_IP children of the
// root's DEVICE_IP_LIST child, each with DEVICE_IP and SERIAL.
class DeviceList
{
public:
    using Units = std::vector<std::pair<juce::String, juce::String>>; // (address, serial) in order

    // The live tree's list, appended when the tree has none.
    static juce::ValueTree findOrAppend (juce::ValueTree& state);

    // Replaces the list's entries with the given units; returns the list.
    static juce::ValueTree rebuild (juce::ValueTree& state, const Units& units);

    static juce::ValueTree makeEntry (const juce::String& address, const juce::String& serial);

    // The units the tree's list holds now, in its order; none without a list.
    static Units read (const juce::ValueTree& state);

    // The properties that bind an instance to a unit.
    static bool isBindingProperty (const juce::Identifier& name);
};
} // namespace QRV
