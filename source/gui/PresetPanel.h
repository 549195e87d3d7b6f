#pragma once

#include "gui/HamburgerButton.h"
#include "gui/InfoWindow.h"
#include "gui/LinkOpener.h"
#include "service/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace Gui
{
// The bar across the top of the editor: "Save", "<", the preset list, ">" and
// "Delete" centred in a row, the menu button at its left end. A thin client
// of the preset store; the current preset is the store's "presetName". Each
// listed preset is loaded (and deleted) through its own file, never looked up
// again by the name it shows.
class PresetPanel : public juce::Component, public juce::Button::Listener, public juce::ComboBox::Listener
{
public:
    // A combo box that lets its owner refresh the items right before the
    // popup opens.
    class RefreshingComboBox : public juce::ComboBox
    {
    public:
        std::function<void()> onShowPopup;

        void showPopup() override;
    };

    // The item that opens the presets folder; preset items carry their
    // index in the name list plus one.
    static constexpr int openFolderItemId = 1000000;

    explicit PresetPanel (Service::PresetManager& presets);
    ~PresetPanel() override;

    // Reads the folder again and rebuilds the list's menu.
    void refreshPresetList();
    // Adds one menu level: the sub-folders below `prefix` first, then its presets.
    void addPresetItems (juce::PopupMenu& menu, const juce::String& prefix) const;
    // Shows the store's current preset, or "No Preset Selected".
    void selectCurrentPreset();
    // The preset name a file chosen in the save dialog stands for.
    juce::String presetNameFromFile (const juce::File& file) const;
    // What the save dialog does with the file it returns; an empty file
    // (a cancelled dialog) does nothing.
    void saveToChosenFile (const juce::File& file);

    // The names of the list last built, by item id - 1.
    juce::StringArray getPresetNames() const;

    // True while the user has the save dialog, the preset list or one of the
    // panel's notices open, or the folder is still being opened.
    bool isInUse() const noexcept
    {
        return saveDialogOpen || presetList.isPopupActive() || notice != nullptr || folderOpener.isBusy()
               || folderOpener.getNotice() != nullptr;
    }

    // Opens the presets folder; says so when nothing could.
    const LinkOpener& getFolderOpener() const noexcept { return folderOpener; }

    // The notices, the folder's too, wait their turn in the editor's queue
    // from now on (else they open at once).
    void showNoticesIn (NoticeQueue& queue) noexcept
    {
        notices = &queue;
        folderOpener.showNoticesIn (queue);
    }

    // The open notice (a load or save that went wrong), or nullptr.
    InfoWindow* getNotice() const noexcept { return notice.getComponent(); }

    static constexpr const char* saveFailedTitle = "Preset could not be saved";
    static constexpr const char* keptAsideTitle = "Preset saved";

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

private:
    Service::PresetManager& presetManager;

public:
    juce::TextButton saveButton { "Save" };
    juce::TextButton deleteButton { "Delete" };
    juce::TextButton previousButton { "<" };
    juce::TextButton nextButton { ">" };
    HamburgerButton menuButton { "menu" };
    RefreshingComboBox presetList;

private:
    using ListedPreset = Service::PresetManager::ListedPreset;

    std::vector<ListedPreset> listed; // the presets of the list last built, by item id - 1
    std::unique_ptr<juce::FileChooser> fileChooser;
    bool saveDialogOpen = false;
    juce::Component::SafePointer<InfoWindow> notice;
    NoticeQueue* notices = nullptr;
    LinkOpener folderOpener;

public:
    // Space the editor keeps free at the left end, before the menu button.
    int leftInset = 0;

    // Shows the presets folder in the system's file browser.
    std::function<void (const juce::File& folder)> revealFolder;

private:
    void launchSaveDialog();
    void stepPreset (int step);
    void deleteCurrentPreset();
    void showNotice (const juce::String& title, const juce::String& message);

    JUCE_DECLARE_NON_COPYABLE (PresetPanel)
};
} // namespace Gui
