#pragma once

#include "base/Identifiers.h"
#include "gui/EditorMenu.h"
#include "gui/VLMEditor.h"

namespace QrvTest
{
// The ID of the "Change Device" item that shows `address` in the menu last
// opened; 0 (nothing) when it shows none.
inline int deviceItemShowing (const VLMEditor& panel, const juce::String& address)
{
    if (panel.menu.deviceMenu == nullptr)
        return 0;
    for (juce::PopupMenu::MenuItemIterator it (*panel.menu.deviceMenu); it.next();)
        if (const auto* units = it.getItem().subMenu.get())
            for (juce::PopupMenu::MenuItemIterator unit (*units); unit.next();)
                if (unit.getItem().text == address)
                    return unit.getItem().itemID;
    return 0;
}

// The user clicks the item that shows `address` in the open device menu:
// the menu closes and the item's ID is its result.
inline void clickDeviceItem (VLMEditor& panel, const juce::String& address)
{
    const auto item = deviceItemShowing (panel, address);
    juce::PopupMenu::dismissAllActiveMenus();
    panel.handleMenuResult (item);
}

// The user picks a unit from the editor's device menu: the entry is listed
// among the units found (as a search would list it), the menu made as it
// opens and the unit chosen. The menu's own window is left out: under wine
// every window that closes waits for a window manager, the host with it.
inline void pickFromDeviceMenu (juce::ValueTree state, VLMEditor& panel, const juce::String& address,
                                const juce::String& serial)
{
    auto list = state.getOrCreateChildWithName (QRV::DEVICE_IP_LIST, nullptr);
    juce::ValueTree entry (QRV::DEVICE_IP);
    entry.setProperty (QRV::DEVICE_IP, address, nullptr);
    entry.setProperty (QRV::SERIAL, serial, nullptr);
    list.appendChild (entry, nullptr);
    panel.menu.build();
    panel.handleMenuResult (deviceItemShowing (panel, address));
}
} // namespace QrvTest
