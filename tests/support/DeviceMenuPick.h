#pragma once

#include "base/Identifiers.h"
#include "gui/EditorMenu.h"
#include "gui/VLMEditor.h"

namespace QrvTest
{
// The user picks a unit from the editor's device menu: the entry is listed
// among the units found (as a search would list it), then chosen.
inline void pickFromDeviceMenu (juce::ValueTree state, VLMEditor& panel, const juce::String& address,
                                const juce::String& serial)
{
    auto list = state.getOrCreateChildWithName (QRV::DEVICE_IP_LIST, nullptr);
    juce::ValueTree entry (QRV::DEVICE_IP);
    entry.setProperty (QRV::DEVICE_IP, address, nullptr);
    entry.setProperty (QRV::SERIAL, serial, nullptr);
    list.appendChild (entry, nullptr);
    panel.handleMenuResult (EditorMenu::firstDeviceItemId + list.getNumChildren() - 1);
}
} // namespace QrvTest
