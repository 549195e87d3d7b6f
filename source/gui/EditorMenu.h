#pragma once

#include "base/DeviceList.h"
#include "gui/LinkOpener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AboutUs;
class InfoWindow;
class NoticeQueue;
class VLMEditor;

// The editor's one menu, opened by the hamburger button, and its actions:
// the unit's address and web page, the maker's site, choosing another unit
// found, identify, the device style, settings, about, typing an address and
// a new search. The windows it opens close with the editor.
class EditorMenu
{
public:
    // Item IDs; units of "Change Device" start at firstDeviceItemId.
    enum Item
    {
        showIpItem = 1,
        websiteItem = 2,
        updatesItem = 3,
        settingsItem = 4,
        aboutItem = 5,
        setIpItem = 6,
        firstDeviceItemId = 7,
        rescanItem = 100,
        switchStyleItem = 101,
        identifyItem = 102
    };

    explicit EditorMenu (VLMEditor& editor);
    ~EditorMenu();

    // Makes the menu as it opens now: the fixed items and one item per unit
    // listed. show() makes it and opens it.
    void build();
    void show();
    void handleResult (int itemId);
    void applyManualIp (const juce::String& text);

    // True from opening the menu until its result is in.
    bool isOpen() const noexcept { return open; }

    void closeOwnWindows();

    // What "Set IP Manually" tries: digits and at least three dots.
    static bool isCandidateAddress (const juce::String& text);

    std::unique_ptr<juce::PopupMenu> deviceMenu;
    std::unique_ptr<juce::PopupMenu::Options> menuOptions;
    // The units the device items of the menu last shown stand for, by item:
    // the list can change while the menu is open, and an item still leads
    // to the unit it showed.
    QRV::DeviceList::Units shownUnits;
    juce::Component::SafePointer<AboutUs> aboutWindow;

    // Windows opened from the menu that close with the editor: in a plug-in
    // they must not outlive the editor (and with it, perhaps, the library).
    juce::Component::SafePointer<juce::AlertWindow> addressDialog;
    juce::Array<juce::Component::SafePointer<InfoWindow>> identifyQuestions;

    // Opens the unit's page and the maker's site; its notice (nothing
    // opened them) closes with the editor too.
    Gui::LinkOpener links;

private:
    void chooseDevice (const juce::String& address, const juce::String& serial);
    void switchStyle();
    void openAddressDialog();
    void openSettingsWindow();
    juce::Component* showSettingsWindow();
    juce::Component* showAddressDialog();
    void openAboutBox();
    void askToIdentify();
    void connectTo (const juce::String& address);

    VLMEditor& editor;
    bool open = false;

    JUCE_DECLARE_NON_COPYABLE (EditorMenu)
};
