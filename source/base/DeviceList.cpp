/*
 * Maintains the DEVICE_IP_LIST child of the state tree, which holds one DEVICE_IP-typed child per
 * unit with DEVICE_IP and SERIAL properties. rebuild replaces the whole list, read turns it back
 * into address and serial pairs, and isBindingProperty names the four properties that make up a
 * unit's binding. No undo manager is passed, so these changes can't be undone.
 */
#include "base/DeviceList.h"

#include "base/Identifiers.h"

namespace QRV
{
juce::ValueTree DeviceList::findOrAppend (juce::ValueTree& state)
{
    auto list = state.getChildWithName (DEVICE_IP_LIST);
    // The list is created on first use, so callers always get a valid tree.
    if (! list.isValid())
    {
        list = juce::ValueTree (DEVICE_IP_LIST);
        state.appendChild (list, nullptr);
    }
    return list;
}

juce::ValueTree DeviceList::rebuild (juce::ValueTree& state, const Units& units)
{
    auto list = findOrAppend (state);
    // Old entries are cleared first; the entries then keep the order of `units`, duplicates
    // included.
    list.removeAllChildren (nullptr);
    for (const auto& [address, serial] : units)
        list.appendChild (makeEntry (address, serial), nullptr);
    return list;
}

juce::ValueTree DeviceList::makeEntry (const juce::String& address, const juce::String& serial)
{
    juce::ValueTree entry (DEVICE_IP);
    entry.setProperty (DEVICE_IP, address, nullptr);
    entry.setProperty (SERIAL, serial, nullptr);
    return entry;
}

DeviceList::Units DeviceList::read (const juce::ValueTree& state)
{
    Units units;
    // A missing list is an invalid tree with no children, so read then returns an empty vector.
    for (const auto& entry : state.getChildWithName (DEVICE_IP_LIST))
        units.emplace_back (entry[DEVICE_IP].toString(), entry[SERIAL].toString());
    return units;
}

bool DeviceList::isBindingProperty (const juce::Identifier& name)
{
    return name == DEVICE_IP || name == SERIAL || name == DEVICE_PORT || name == CONNECTION;
}
} // namespace QRV
