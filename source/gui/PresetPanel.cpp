/*
 * Runs the preset bar on top of the preset manager. The combo box menu is rebuilt from a fresh
 * listing each time it opens, nested by the "/" in preset names, and each item id is an index into
 * `listed` plus one, so a choice loads that listed entry. The buttons save through an asynchronous
 * file chooser, step through a fresh listing, or delete the current file, and each path puts the
 * box back on the manager's current preset without sending a change notification. Notices open at
 * once, or go through a NoticeQueue once showNoticesIn has supplied one. SafePointers guard the
 * callbacks that can run after the panel is gone.
 */
#include "gui/PresetPanel.h"

#include "gui/Palette.h"
#include "service/PresetFile.h"

#include <vector>

namespace Gui
{
namespace
{
    // The row starts 8 pixels down and is the bar's height minus 16 tall, which leaves 8 pixels
    // above and below it.
    constexpr int rowY = 8;
    constexpr int verticalPadding = 16;
    // Widths are multiples of the bar's height. At height 40 this gives Save 72, arrows 30, gaps 8
    // and the menu button 48, and the list gets up to 16 × 40 = 640.
    constexpr double saveWidthFactor = 1.8;
    constexpr double arrowWidthFactor = 0.75;
    constexpr double gapFactor = 0.2;
    constexpr double menuWidthFactor = 1.2;
    constexpr int listWidthFactor = 16;

    const char* const saveDialogTitle = "Please enter the name of the preset to save";
    const char* const openFolderText = "Open Presets Folder...";

    // The plain save dialog: choosing an existing file overwrites it without
    // a question. JUCE's own dialog (no zenity or kdialog) needs to be told
    // that files are what it selects.
    constexpr int saveDialogFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;

    juce::PopupMenu::Item separatorItem()
    {
        // PopupMenu::addSeparator drops a separator at the top of a menu; the
        // folder entry keeps its separator even when the list is empty.
        juce::PopupMenu::Item item;
        item.isSeparator = true;
        return item;
    }
} // namespace

// The owner's callback runs before the base class shows the menu, so the menu the user sees is the
// one just rebuilt.
void PresetPanel::RefreshingComboBox::showPopup()
{
    if (onShowPopup)
        onShowPopup();

    juce::ComboBox::showPopup();
}

// The default reveal action hands the folder to the panel's LinkOpener; the member is public, so
// an owner can replace it.
PresetPanel::PresetPanel (Service::PresetManager& presets)
    : presetManager (presets), revealFolder ([this] (const juce::File& folder) { folderOpener.openFolder (folder); })
{
    for (auto* button : { &saveButton, &deleteButton, &previousButton, &nextButton })
    {
        // Each button's label is the component name it was constructed with in the header.
        button->setButtonText (button->getName());
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (*button);
        button->addListener (this);
    }

    addAndMakeVisible (menuButton);

    presetList.setTextWhenNothingSelected ("No Preset Selected");
    presetList.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Rebuilding on every open picks up presets that were added to or removed from the folder
    // since the last build.
    presetList.onShowPopup = [this] { refreshPresetList(); };
    addAndMakeVisible (presetList);
    presetList.addListener (this);

    // Only loads the panel makes fail; a panel that is gone shows nothing.
    presetManager.onLoadError = [panel = juce::Component::SafePointer<PresetPanel> (this)] (
                                    const juce::String& title, const juce::String& message) {
        if (panel != nullptr)
            panel->showNotice (title, message);
    };

    // The list is built once here so the box shows the current preset before its first popup.
    refreshPresetList();
}

PresetPanel::~PresetPanel()
{
    for (auto* button : { &saveButton, &deleteButton, &previousButton, &nextButton })
        button->removeListener (this);
    presetList.removeListener (this);
    // Removes a notice that is still open. The load-error callback set above checks its
    // SafePointer, so it does nothing once the panel is gone.
    delete notice.getComponent();
}

//==============================================================================
// The list

void PresetPanel::refreshPresetList()
{
    // Clearing without a notification keeps comboBoxChanged from firing and loading something in
    // the middle of a rebuild.
    presetList.clear (juce::dontSendNotification);
    // Replacing `listed` makes the ids of the previous build meaningless, so the whole menu is
    // rebuilt from this vector.
    listed = presetManager.listPresets();

    auto& menu = *presetList.getRootMenu();
    // An empty prefix starts at the top level; the recursion in addPresetItems fills in the
    // sub-menus.
    addPresetItems (menu, {});
    menu.addItem (separatorItem());
    menu.addItem (openFolderItemId, openFolderText, true, false);

    // The clear above dropped the selection, so it is set again from the manager.
    selectCurrentPreset();
}

juce::StringArray PresetPanel::getPresetNames() const
{
    juce::StringArray names;
    for (const auto& preset : listed)
        names.add (preset.name);
    return names;
}

// Each level scans every listed name. The first segment of each name that has a "/" after the
// prefix becomes one sub-menu, in order of first appearance. For `listed` = {"A", "Pads/Warm",
// "Pads/Cold"}, the top level gets a sub-menu "Pads" (Warm id 2, Cold id 3) and then "A" id 1.
void PresetPanel::addPresetItems (juce::PopupMenu& menu, const juce::String& prefix) const
{
    juce::StringArray folders;
    for (const auto& preset : listed)
    {
        const auto& name = preset.name;
        // Prefixes are empty or end in "/", so "Pads/" does not match a name such as "PadsX/Lead".
        if (! name.startsWith (prefix))
            continue;

        const auto rest = name.substring (prefix.length());
        if (! rest.containsChar ('/'))
            continue;

        const auto folder = rest.upToFirstOccurrenceOf ("/", false, false);
        // The `folders` list keeps a folder that holds several presets from getting more than one
        // sub-menu.
        if (folders.contains (folder))
            continue;

        folders.add (folder);
        juce::PopupMenu subMenu;
        addPresetItems (subMenu, prefix + folder + "/");
        menu.addSubMenu (folder, subMenu);
    }

    for (size_t i = 0; i < listed.size(); ++i)
    {
        const auto& name = listed[i].name;
        if (! name.startsWith (prefix))
            continue;

        const auto rest = name.substring (prefix.length());
        if (! rest.containsChar ('/'))
            menu.addItem ((int) i + 1, rest, true, false);
    }
}

void PresetPanel::selectCurrentPreset()
{
    // An index of -1 gives id 0, which clears the selection and shows the nothing-selected text.
    presetList.setSelectedId (presetManager.indexOfCurrentPreset (listed) + 1, juce::dontSendNotification);
}

void PresetPanel::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &presetList)
        return;

    const auto id = presetList.getSelectedId();
    if (id == openFolderItemId)
    {
        // The folder entry is an action, not a choice, so the box returns to the current preset
        // before the folder is revealed.
        selectCurrentPreset();
        if (revealFolder)
            revealFolder (presetManager.presetsDirectory);
    }
    else if (id >= 1 && id <= (int) listed.size())
    {
        // After a failed load the box returns to the preset still in effect; the manager's
        // onLoadError can show a notice for it.
        if (! presetManager.loadPreset (listed[(size_t) id - 1]))
            selectCurrentPreset();
    }
}

//==============================================================================
// The buttons

void PresetPanel::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
        launchSaveDialog();
    else if (button == &previousButton)
        stepPreset (-1);
    else if (button == &nextButton)
        stepPreset (1);
    else if (button == &deleteButton)
        deleteCurrentPreset();
}

// Asynchronous: the host's message thread never waits for the user.
void PresetPanel::launchSaveDialog()
{
    // The chooser is kept in a member so it outlives this call while the asynchronous dialog is
    // open. The filter is "*." plus the preset extension.
    fileChooser = std::make_unique<juce::FileChooser> (saveDialogTitle, presetManager.presetsDirectory,
                                                       "*." + presetManager.presetExtension, true, false, nullptr);

    juce::Component::SafePointer<PresetPanel> panel (this);
    // isInUse reports this flag. The callback clears it only if the panel still exists.
    saveDialogOpen = true;
    fileChooser->launchAsync (saveDialogFlags, [panel] (const juce::FileChooser& chooser) {
        if (panel == nullptr)
            return;
        panel->saveDialogOpen = false;
        panel->saveToChosenFile (chooser.getResult());
    });
}

void PresetPanel::saveToChosenFile (const juce::File& file)
{
    // A default File is what a cancelled dialog returns.
    if (file == juce::File())
        return;

    const auto name = presetNameFromFile (file);
    const auto saved = presetManager.savePreset (name);

    if (saved.result.failed())
    {
        showNotice (saveFailedTitle, saved.result.getErrorMessage());
        return;
    }

    // The list is rebuilt so the saved name appears in it.
    refreshPresetList();
    // A non-empty keptAside is the unreadable file that the save replaced, now under a new name.
    if (saved.keptAside != juce::File())
        showNotice (keptAsideTitle, name.quoted() + " is saved. The file it replaced could not be read as a preset; "
                                                    "it is kept beside it as "
                                        + saved.keptAside.getFileName().quoted() + ".");
}

// Drops the last extension and keeps the path below the presets folder, with "/" as separator on
// every platform. For example, root/Pads/Warm.preset gives "Pads/Warm", and a file outside the
// folder or directly in it gives only "Warm".
juce::String PresetPanel::presetNameFromFile (const juce::File& file) const
{
    const auto base = file.getFileName().upToLastOccurrenceOf (".", false, false);
    const auto& root = presetManager.presetsDirectory;
    const auto folder = file.getParentDirectory();

    if (! file.isAChildOf (root) || folder == root)
        return base;

    const auto relative = folder.getRelativePathFrom (root).replaceCharacter ('\\', '/');
    return relative.isEmpty() ? base : relative + "/" + base;
}

// Steps through the folder's current content from the preset in effect,
// wrapping at either end; with no current preset "<" lands on the last
// preset and ">" on the first. A preset that fails to load leaves the box on
// the preset in effect, and the next step goes from there again.
void PresetPanel::stepPreset (int step)
{
    // The listing is read again here instead of using `listed`, so the step follows what is in the
    // folder now.
    const auto presets = presetManager.listPresets();
    if (presets.empty())
    {
        // An empty folder leaves nothing selected.
        presetList.setSelectedId (0, juce::dontSendNotification);
        return;
    }

    const auto count = (int) presets.size();
    // With three presets and the current one at index 2, a step of +1 gives 3, which wraps to 0.
    auto index = presetManager.indexOfCurrentPreset (presets) + step;
    if (index < 0)
        index = count - 1;
    else if (index >= count)
        index = 0;

    if (presetManager.loadPreset (presets[(size_t) index]))
        presetList.setSelectedId (index + 1, juce::dontSendNotification);
    else
        selectCurrentPreset();
}

// No confirmation question; a failed delete keeps the file and the name.
void PresetPanel::deleteCurrentPreset()
{
    const auto file = presetManager.getCurrentPresetFile();
    // Only a regular file is removed, and the current name is cleared only when the removal
    // succeeds.
    if (Service::PresetFile::isRegularFile (file) && Service::PresetFile::remove (file))
        presetManager.clearCurrentPresetName();
    // The list is rebuilt whether or not the delete succeeded, so the box matches the folder.
    refreshPresetList();
}

// One notice at a time: a newer one replaces what is open or waiting.
void PresetPanel::showNotice (const juce::String& title, const juce::String& message)
{
    // The window is made only when `open` runs. It can run later from the queue, so it is recorded
    // in `notice` only if the panel still exists, and it is returned to the caller either way.
    auto open = [safeThis = juce::Component::SafePointer<PresetPanel> (this), title, message]() -> juce::Component* {
        auto* shown = new InfoWindow (title, message, "OK", {}, {});
        if (safeThis != nullptr)
            safeThis->notice = shown;
        return shown;
    };

    if (notices == nullptr)
    {
        // Without a queue, an open notice is deleted before the new one is made.
        delete notice.getComponent();
        open();
        return;
    }
    NoticeQueue::Window window;
    window.owner = this;
    window.asked = true; // the answer to the user's save or load
    window.open = std::move (open);
    notices->replace (std::move (window));
}

//==============================================================================
// Look and layout

void PresetPanel::paint (juce::Graphics& g)
{
    // A vertical gradient runs from the top colour to the bottom colour over the bar's full
    // height.
    g.setGradientFill (juce::ColourGradient::vertical (Palette::presetBarTop, 0.0f, Palette::presetBarBottom,
                                                       (float) getHeight()));
    g.fillAll();

    g.setColour (Palette::presetBarBorder);
    // A one-pixel border across the top, never taller than the bar itself.
    g.fillRect (0, 0, getWidth(), juce::jmin (1, getHeight()));
}

void PresetPanel::resized()
{
    const auto height = getHeight();
    const auto rowHeight = height - verticalPadding;
    const auto saveWidth = juce::roundToInt (height * saveWidthFactor);
    const auto arrowWidth = juce::roundToInt (height * arrowWidthFactor);
    const auto gap = juce::roundToInt (height * gapFactor);
    const auto menuWidth = juce::roundToInt (height * menuWidthFactor);
    const auto listWidth = juce::jmin (listWidthFactor * height, getWidth());

    // The menu button sits at the left, outside the centred row, after the editor's inset and one
    // gap.
    menuButton.setBounds (leftInset + gap, rowY, menuWidth, rowHeight);

    // At height 40 and width 1000: total = 640 + 2×72 + 2×30 + 4×8 = 876, so the row starts at x =
    // 62.
    const auto total = listWidth + 2 * saveWidth + 2 * arrowWidth + 4 * gap;
    auto x = (getWidth() - total) / 2;
    auto remaining = total;

    // Each piece takes its width out of what remains of the row.
    const auto place = [&] (juce::Component* component, int width) {
        const auto used = juce::jmin (width, remaining);
        if (component != nullptr)
            component->setBounds (x, rowY, used, rowHeight);
        x += used;
        remaining -= used;
    };

    place (&saveButton, saveWidth);
    // A null piece is a gap: it moves x along without placing anything.
    place (nullptr, gap);
    place (&previousButton, arrowWidth);
    place (nullptr, gap);
    place (&presetList, listWidth);
    place (nullptr, gap);
    place (&nextButton, arrowWidth);
    place (nullptr, gap);
    // The widths before Delete add up to the total minus saveWidth, so Delete is given exactly as
    // wide as Save.
    place (&deleteButton, remaining);
}
} // namespace Gui
