// The preset panel against a preset store on a temporary folder: the list and
// its sub-menus, loading, stepping with wrap-around, saving through the
// chooser's result, deleting, and the layout of the row.
#include <gtest/gtest.h>

#include "common/BareProcessor.h"
#include "gui/HamburgerButton.h"
#include "gui/InfoWindow.h"
#include "gui/InfoWindowContent.h"
#include "gui/Palette.h"
#include "gui/PresetPanel.h"
#include "service/PresetManager.h"
#include "support/ComponentSearch.h"
#include "support/Environment.h"
#include "support/MessageLoop.h"
#include "support/NamedFiles.h"
#include "support/PresetFileNames.h"
#include "support/TemporaryHome.h"
#include "support/WindowView.h"
#include "gui/PaintProbe.h"
#include "platform/RegularFile.h"

#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace
{


// One float parameter, id "0" and name "Gain", ranging from 0 to 100 and starting at 0. The tests
// tell presets apart by its value.
juce::AudioProcessorValueTreeState::ParameterLayout parameters()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "0", 1 }, "Gain",
                                                             juce::NormalisableRange<float> (0.0f, 100.0f), 0.0f));
    return layout;
}

// One menu level as text: items as "text#id", sub-menus as "name{...}",
// separators as "---".
std::string describe (const juce::PopupMenu& menu)
{
    // Items are joined with single spaces, and sub-menus are described recursively inside braces,
    // so a whole menu tree fits in one string such as "Live{Studio{C#5} B#4} A#1".
    std::string text;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (! text.empty())
            text += " ";
        if (item.isSeparator)
            text += "---";
        else if (item.subMenu != nullptr)
            text += item.text.toStdString() + "{" + describe (*item.subMenu) + "}";
        else
            text += item.text.toStdString() + "#" + std::to_string (item.itemID);
    }
    return text;
}

class PresetPanelTest : public ::testing::Test
{
protected:
    // Members are built in declaration order: the temporary home, the processor, the state on that
    // processor, then the store on that state. The panel is declared after them, so it is
    // destroyed before the store it was made from.
    PresetPanelTest() : state (processor, nullptr, "VELMOR", parameters()), presets (state, "Quorvane", "Velmora") {}

    // A preset whose gain tells it apart; the store's current name is
    // left as it was.
    void addPreset (const juce::String& name, float gain)
    {
        // The current name is read before the save and put back afterwards. Reloading it also
        // restores that preset's gain; with no current name, the gain stays at `gain`.
        const auto current = presets.getCurrentPresetName();
        setGain (gain);
        presets.savePreset (name);
        // An ASSERT inside a void helper ends only the helper, and the test goes on.
        ASSERT_TRUE (presets.getPresetFile (name).existsAsFile()) << name;
        if (current.isEmpty())
            presets.clearCurrentPresetName();
        else
            presets.loadPreset (current);
    }

    void setGain (float value)
    {
        auto* parameter = state.getParameter ("0");
        // The parameter takes a normalised value, so 42 on the 0 to 100 range goes in as 0.42, and
        // the host is notified as if the user had moved it.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // The raw value is in the parameter's own range, 0 to 100.
    float gain() const { return state.getRawParameterValue ("0")->load(); }

    Gui::PresetPanel& makePanel()
    {
        // A second call replaces the panel, destroying the first along with anything it owns, such
        // as an open notice.
        ownedPanel = std::make_unique<Gui::PresetPanel> (presets);
        // Folders to reveal are recorded instead of opened, so the tests check what would have
        // been shown.
        ownedPanel->revealFolder = [this] (const juce::File& folder) { revealed.add (folder); };
        return *ownedPanel;
    }

    // The panel's notice as the user meets it: mapped by the X server under
    // its title; "" when none is open.
    juce::String noticeShown (const juce::String& title)
    {
        // A null notice means none is open, reported as "".
        auto* notice = ownedPanel->getNotice();
        if (notice == nullptr)
            return {};
        EXPECT_EQ (notice->getName(), title);
        // Waits up to 3000 ms for the window to become viewable, then checks its title as the X
        // server reports it and that exactly one viewable window carries that title.
        EXPECT_TRUE (QrvTest::pumpUntil ([&] { return QrvTest::windowViewOf (*notice).viewable; }, 3000));
        EXPECT_EQ (QrvTest::windowViewOf (*notice).title, title);
        EXPECT_EQ (QrvTest::countViewableWindowsTitled (title), 1);
        auto* content = dynamic_cast<InfoWindowContent*> (notice->getContentComponent());
        // Content of any other type gives "(no message)", which no expected message matches.
        return content != nullptr ? content->getMessage() : juce::String ("(no message)");
    }

    void closeNotice()
    {
        // The notice is deleted through the pointer the panel hands out; the pumped messages let
        // the queued teardown work run before the next step.
        delete ownedPanel->getNotice();
        QrvTest::pumpMessages (20);
    }

    // Describes the root menu as it stands, without reading the folder again.
    std::string menuText() const { return describe (*ownedPanel->presetList.getRootMenu()); }
    juce::String shownText() const { return ownedPanel->presetList.getText(); }
    // sendNotificationSync makes the panel react to the choice before choose returns, as it would
    // to a user's pick.
    void choose (int id) { ownedPanel->presetList.setSelectedId (id, juce::sendNotificationSync); }

    // Declared first, so it exists before the store below is built and goes after it.
    QrvTest::TemporaryHome home { "qrv-panel-home" };
    BareProcessor processor;
    juce::AudioProcessorValueTreeState state;
    Service::PresetManager presets;
    std::unique_ptr<Gui::PresetPanel> ownedPanel;
    // Every folder passed to revealFolder, in order.
    juce::Array<juce::File> revealed;
};

// The folder entry always comes last, after a separator, with item id 1000000.
const std::string folderItem = "--- Open Presets Folder...#1000000";

// Puts a folder first on PATH for the life of this object.
class PathPrefix
{
public:
    explicit PathPrefix (const juce::File& folder)
    {
        // An unset PATH is saved as "", and the folder is put in front of it with ':'.
        const char* path = std::getenv ("PATH");
        saved = path != nullptr ? path : "";
        QrvTest::setEnvironmentVariable ("PATH", (folder.getFullPathName().toStdString() + ":" + saved).c_str());
    }

    // Puts back the saved value when the object goes.
    ~PathPrefix() { QrvTest::setEnvironmentVariable ("PATH", saved.c_str()); }

private:
    std::string saved;
};
} // namespace

//==============================================================================
TEST_F (PresetPanelTest, ChildrenAreTheFourButtonsTheMenuButtonAndTheList)
{
    auto& panel = makePanel();
    for (const char* text : { "Save", "Delete", "<", ">" })
    {
        // Buttons are found by component name, and their text must match that name too.
        auto* button = QrvTest::buttonNamed (&panel, text);
        ASSERT_NE (button, nullptr) << text;
        EXPECT_EQ (button->getButtonText(), text);
        EXPECT_TRUE (button->isVisible());
        EXPECT_EQ (button->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    }
    auto* menu = dynamic_cast<Gui::HamburgerButton*> (QrvTest::buttonNamed (&panel, "menu"));
    ASSERT_NE (menu, nullptr);
    EXPECT_TRUE (menu->isVisible());
    EXPECT_FALSE (menu->onClick); // the editor decides what it does

    // The box's placeholder text when nothing is selected.
    EXPECT_EQ (panel.presetList.getTextWhenNothingSelected(), "No Preset Selected");
    EXPECT_EQ (panel.presetList.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    // leftInset starts at 0 until the editor sets it.
    EXPECT_EQ (panel.leftInset, 0);
}

TEST_F (PresetPanelTest, RowIsLaidOutFromTheHeight)
{
    struct Row
    {
        int width, height, inset;
        juce::Rectangle<int> menu, save, previous, list, next, remove;
    };
    // The list is 16 heights wide and centred, (1678 - 800) / 2 = 439 and (1678 - 736) / 2 = 471.
    // The buttons are 16 pixels shorter than the row and start 8 down, and the menu button starts
    // about one fifth of a height (10, then 9) past the inset.
    const Row rows[] {
        // The editor's panel.
        { 1678, 50, 39, { 49, 8, 60, 34 }, { 291, 8, 90, 34 }, { 391, 8, 38, 34 }, { 439, 8, 800, 34 },
          { 1249, 8, 38, 34 }, { 1297, 8, 90, 34 } },
        // 46 x 0.75 = 34.5 rounds to the even 34; 46 x 1.8 = 82.8 gives 83.
        { 1678, 46, 39, { 48, 8, 55, 30 }, { 336, 8, 83, 30 }, { 428, 8, 34, 30 }, { 471, 8, 736, 30 },
          { 1216, 8, 34, 30 }, { 1259, 8, 83, 30 } },
        // Narrower than 16 heights: the list is as wide as the panel and the
        // row, still centred, overhangs both ends.
        { 600, 50, 0, { 10, 8, 60, 34 }, { -148, 8, 90, 34 }, { -48, 8, 38, 34 }, { 0, 8, 600, 34 },
          { 610, 8, 38, 34 }, { 658, 8, 90, 34 } },
    };
    auto& panel = makePanel();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << row.width << " x " << row.height);
        panel.leftInset = row.inset;
        // setSize calls resized only when the size changes, and a new leftInset alone changes
        // nothing, so resized is called again directly.
        panel.setSize (row.width, row.height);
        panel.resized();
        EXPECT_EQ (panel.menuButton.getBounds(), row.menu);
        EXPECT_EQ (panel.saveButton.getBounds(), row.save);
        EXPECT_EQ (panel.previousButton.getBounds(), row.previous);
        EXPECT_EQ (panel.presetList.getBounds(), row.list);
        EXPECT_EQ (panel.nextButton.getBounds(), row.next);
        EXPECT_EQ (panel.deleteButton.getBounds(), row.remove);
    }
}

TEST_F (PresetPanelTest, PaintsAGradientUnderABorderLine)
{
    auto& panel = makePanel();
    panel.leftInset = 39;
    panel.setSize (1678, 50);
    // The snapshot includes the children, unlike QrvGuiTest::renderPaint.
    const auto image = QrvGuiTest::snapshot (panel);

    // x = 20 lies left of the menu button, which starts at 39 + 10 = 49, so these pixels are the
    // panel's own painting. The top row must be exactly the border colour; the next row and the
    // bottom row must be the two ends of the gradient within 1.
    EXPECT_TRUE (QrvGuiTest::closeTo (image.getPixelAt (20, 0), Gui::Palette::presetBarBorder, 0));
    EXPECT_TRUE (QrvGuiTest::closeTo (image.getPixelAt (20, 1), Gui::Palette::presetBarTop, 1))
        << QrvGuiTest::describe (image.getPixelAt (20, 1));
    EXPECT_TRUE (QrvGuiTest::closeTo (image.getPixelAt (20, 49), Gui::Palette::presetBarBottom, 1))
        << QrvGuiTest::describe (image.getPixelAt (20, 49));
}

//==============================================================================
TEST_F (PresetPanelTest, EmptyFolderListsOnlyTheFolderEntryAndTheArrowsDoNothing)
{
    auto& panel = makePanel();
    // With no presets, the menu holds only the separator and the folder entry, and nothing is
    // selected.
    EXPECT_EQ (menuText(), folderItem);
    EXPECT_EQ (panel.presetList.getSelectedId(), 0);

    setGain (42.0f);
    // Neither arrow loads anything, names a current preset or touches the gain when the list is
    // empty.
    for (auto* button : { &panel.previousButton, &panel.nextButton })
    {
        panel.buttonClicked (button);
        EXPECT_EQ (panel.presetList.getSelectedId(), 0);
        EXPECT_TRUE (presets.getCurrentPresetName().isEmpty());
        EXPECT_FLOAT_EQ (gain(), 42.0f);
    }
}

TEST_F (PresetPanelTest, SubFoldersBecomeSubMenusBeforeThePresetsOfEachLevel)
{
    addPreset ("A", 1.0f);
    addPreset ("Live/B", 2.0f);
    addPreset ("Live/Studio/C", 3.0f);
    addPreset ("Bass/D", 4.0f);
    addPreset ("e", 5.0f);

    // The panel reads the folder when it is built, after all five presets exist.
    auto& panel = makePanel();
    // Sorted full names: A, Bass/D, e, Live/B, Live/Studio/C.
    EXPECT_EQ (panel.getPresetNames().joinIntoString (","), "A,Bass/D,e,Live/B,Live/Studio/C");
    // Ids follow the sorted full names, and these put "e" before "Live", so the order ignores
    // case. In the menu, each level shows its sub-menus first (Bass, then Live, and inside Live,
    // Studio), then its presets.
    EXPECT_EQ (menuText(), "Bass{D#2} Live{Studio{C#5} B#4} A#1 e#3 " + folderItem);
}

TEST_F (PresetPanelTest, ChoosingAPresetLoadsItAndKeepsItShown)
{
    addPreset ("A", 10.0f);
    addPreset ("Live/B", 20.0f);
    auto& panel = makePanel();
    // Zero is a gain no preset has, so the check below shows which preset was loaded.
    setGain (0.0f);

    // Id 2 is Live/B. The box shows only the part after the last slash.
    choose (2);
    EXPECT_FLOAT_EQ (gain(), 20.0f);
    EXPECT_EQ (presets.getCurrentPresetName(), "Live/B");
    EXPECT_EQ (panel.presetList.getSelectedId(), 2);
    EXPECT_EQ (shownText(), "B");
}

TEST_F (PresetPanelTest, CurrentPresetIsShownWhenTheListIsBuilt)
{
    addPreset ("A", 10.0f);
    addPreset ("B", 20.0f);
    // B, id 2, is current when the panel is built, so the new list selects it.
    presets.loadPreset ("B");
    auto& panel = makePanel();
    EXPECT_EQ (panel.presetList.getSelectedId(), 2);

    presets.clearCurrentPresetName();
    // After the name is cleared, rebuilding selects nothing and the box is empty.
    panel.refreshPresetList();
    EXPECT_EQ (panel.presetList.getSelectedId(), 0);
    EXPECT_TRUE (shownText().isEmpty());
}

TEST_F (PresetPanelTest, OpenPresetsFolderShowsTheFolderAndKeepsTheCurrentPresetShown)
{
    addPreset ("A", 10.0f);
    addPreset ("B", 20.0f);
    presets.loadPreset ("B");
    auto& panel = makePanel();

    // Choosing the folder entry reveals the presets folder and moves the selection back to the
    // current preset.
    choose (Gui::PresetPanel::openFolderItemId);
    ASSERT_EQ (revealed.size(), 1);
    EXPECT_EQ (revealed[0], presets.presetsDirectory);
    EXPECT_EQ (panel.presetList.getSelectedId(), 2);
    EXPECT_EQ (shownText(), "B");

    presets.clearCurrentPresetName();
    // With no current preset, the selection goes back to nothing.
    choose (Gui::PresetPanel::openFolderItemId);
    EXPECT_EQ (revealed.size(), 2);
    EXPECT_EQ (panel.presetList.getSelectedId(), 0);
}

//==============================================================================
namespace
{
const char* const loadFailedTitle = "Preset could not be loaded";

// The text the panel must show, word for word, with the preset's full name in double quotes.
juce::String loadFailedMessage (const juce::String& name)
{
    return name.quoted() + " could not be loaded. The file may be corrupted or saved by an incompatible version "
                           "of the plugin.";
}

struct BadPreset
{
    const char* description;
    std::function<void (const juce::File& file)> spoil;
};

// Three ways to spoil a preset file. The arrows test uses the first, cutting the text in half; the
// "nothing loads" test uses the last, an empty file.
const BadPreset badPresets[] {
    { "cut in half",
      [] (const juce::File& file) {
          const auto text = file.loadFileAsString();
          // The first half of the text leaves an XML document that is not closed.
          ASSERT_TRUE (file.replaceWithText (text.substring (0, text.length() / 2)));
      } },
    { "random bytes",
      [] (const juce::File& file) {
          juce::MemoryBlock bytes (400);
          // A fixed seed gives the same 400 bytes on every run.
          juce::Random (23).fillBitsRandomly (bytes.getData(), bytes.getSize());
          ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
      } },
    { "empty", [] (const juce::File& file) { ASSERT_TRUE (file.deleteFile() && file.create().wasOk()); } },
};
} // namespace

TEST_F (PresetPanelTest, ArrowsStepThroughThePresetsAndWrapAround)
{
    addPreset ("A", 1.0f);
    addPreset ("B", 2.0f);
    addPreset ("C", 3.0f);

    struct Row
    {
        const char* current; // "" for none
        const char* failed;  // picked from the list first, cut in half: "" for none
        bool next;
        const char* loaded;
        float gain;
        int id;
    };
    // Each row sets the current preset (or none), may fail one load first, then presses one arrow.
    // `id` is the position of the loaded preset in the list: A 1, B 2, C 3.
    const Row rows[] {
        { "A", "", true, "B", 2.0f, 2 },
        { "C", "", true, "A", 1.0f, 1 },  // past the last: the first
        { "A", "", false, "C", 3.0f, 3 }, // before the first: the last
        { "B", "", false, "A", 1.0f, 1 },
        { "", "", true, "A", 1.0f, 1 },   // none: ">" the first
        { "", "", false, "C", 3.0f, 3 },  // none: "<" the last
        // After a load that failed, from what the box shows, not the file tried.
        { "A", "C", true, "B", 2.0f, 2 },
        { "C", "A", false, "B", 2.0f, 2 },
        { "", "B", true, "A", 1.0f, 1 },
    };
    auto& panel = makePanel();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << row.current << " (" << row.failed << ")" << (row.next ? " >" : " <"));
        if (juce::String (row.current).isEmpty())
            presets.clearCurrentPresetName();
        else
            presets.loadPreset (row.current);
        panel.selectCurrentPreset(); // the box shows it, as once the user has chosen it
        // 50 is a gain no preset has, so the gain check shows which preset the arrow loaded.
        setGain (50.0f);

        if (const juce::String failed (row.failed); failed.isNotEmpty())
        {
            const auto file = presets.getPresetFile (failed);
            const auto whole = file.loadFileAsString();
            // Cuts the file, then chooses it by id, its position plus one. The load fails, a
            // notice names the file's preset, and the box keeps showing the preset in effect.
            badPresets[0].spoil (file);
            choose (panel.getPresetNames().indexOf (failed) + 1);
            EXPECT_EQ (noticeShown (loadFailedTitle), loadFailedMessage (failed));
            EXPECT_EQ (shownText(), juce::String (row.current));
            closeNotice();
            // The text is put back, so later rows find all three presets whole.
            ASSERT_TRUE (file.replaceWithText (whole));
        }

        // In the failed rows the arrow steps from what the box shows: after C fails while A is
        // shown, ">" loads B, not A.
        panel.buttonClicked (row.next ? &panel.nextButton : &panel.previousButton);
        EXPECT_EQ (presets.getCurrentPresetName(), row.loaded);
        EXPECT_FLOAT_EQ (gain(), row.gain);
        EXPECT_EQ (panel.presetList.getSelectedId(), row.id);
    }
}

TEST_F (PresetPanelTest, ArrowsUseTheFolderAsItIsNowAndTheIdsOfTheLastList)
{
    addPreset ("A", 1.0f);
    addPreset ("C", 3.0f);
    // The ids are taken from this list; B, added below, is not in it.
    auto& panel = makePanel(); // lists A (1) and C (2)
    addPreset ("B", 2.0f);
    presets.loadPreset ("A");

    // A is current and B now lies between A and C in the folder, so ">" loads B. The selection
    // takes B's position in the fresh order, 2, but the items are still the old list's, where 2 is
    // C.
    panel.buttonClicked (&panel.nextButton);
    EXPECT_EQ (presets.getCurrentPresetName(), "B"); // the folder now holds A, B, C
    EXPECT_FLOAT_EQ (gain(), 2.0f);
    EXPECT_EQ (panel.presetList.getSelectedId(), 2);
    EXPECT_EQ (shownText(), "C"); // id 2 of the list last built
}

TEST_F (PresetPanelTest, OpeningTheListReadsTheFolderAgain)
{
    addPreset ("A", 1.0f);
    addPreset ("B", 2.0f);
    auto& panel = makePanel();
    addPreset ("New", 3.0f);
    // The store now holds B and New; A's file is gone.
    ASSERT_TRUE (presets.getPresetFile ("A").deleteFile());
    // The list still holds what was read when the panel was built.
    EXPECT_EQ (menuText(), "A#1 B#2 " + folderItem); // not yet

    panel.setSize (1678, 50);
    // Showing the popup reads the folder again: A is gone, New is in, and the ids are renumbered.
    panel.presetList.showPopup();
    EXPECT_EQ (menuText(), "B#1 New#2 " + folderItem);
    // Closes the popup and pumps the message loop, so its queued work runs before the fixture
    // goes.
    panel.presetList.hidePopup();
    QrvTest::pumpMessages (20);
}

//==============================================================================
TEST_F (PresetPanelTest, DeleteRemovesTheCurrentPresetsFileAndForgetsItsName)
{
    addPreset ("A", 1.0f);
    addPreset ("Live/B", 2.0f);
    presets.loadPreset ("Live/B");
    auto& panel = makePanel();

    // Delete removes only the current preset's file, clears the current name and rebuilds the
    // list, and the emptied Live folder gives no sub-menu.
    panel.buttonClicked (&panel.deleteButton);
    EXPECT_FALSE (presets.getPresetFile ("Live/B").exists());
    EXPECT_TRUE (presets.getPresetFile ("A").existsAsFile());
    EXPECT_TRUE (presets.getCurrentPresetName().isEmpty());
    EXPECT_EQ (menuText(), "A#1 " + folderItem); // the emptied sub-folder holds no preset
    EXPECT_EQ (panel.presetList.getSelectedId(), 0);
}

TEST_F (PresetPanelTest, DeleteWithoutACurrentPresetDeletesNothingAndRefreshes)
{
    addPreset ("A", 1.0f);
    auto& panel = makePanel();
    addPreset ("B", 2.0f);

    // With no current preset nothing is deleted, yet the list is rebuilt and now also shows B,
    // added after the panel was built.
    panel.buttonClicked (&panel.deleteButton);
    EXPECT_TRUE (presets.getPresetFile ("A").existsAsFile());
    EXPECT_TRUE (presets.getPresetFile ("B").existsAsFile());
    EXPECT_EQ (menuText(), "A#1 B#2 " + folderItem);
}

TEST_F (PresetPanelTest, FailedDeleteKeepsTheName)
{
    addPreset ("A", 1.0f);
    presets.loadPreset ("A");
    // The name now stands for a folder, which is never deleted.
    ASSERT_TRUE (presets.getPresetFile ("A").deleteFile());
    ASSERT_TRUE (presets.getPresetFile ("A").createDirectory());
    auto& panel = makePanel();

    // The delete fails, so the current name stays.
    panel.buttonClicked (&panel.deleteButton);
    EXPECT_TRUE (presets.getPresetFile ("A").isDirectory());
    EXPECT_EQ (presets.getCurrentPresetName(), "A");
}

//==============================================================================
TEST_F (PresetPanelTest, ChosenFileGivesThePresetName)
{
    auto& panel = makePanel();
    const auto& root = presets.presetsDirectory;
    const auto outside = home.folder.getChildFile ("Elsewhere");
    // Inside the presets folder, the name is the path below the folder without its last extension,
    // so "Mix.v2.fxb" keeps ".v2" and a file without an extension keeps its whole name. Outside
    // the folder only the file's own name counts, however deep it lies. ".fxb" alone leaves an
    // empty name.
    const std::pair<juce::File, const char*> rows[] {
        { root.getChildFile ("Lead.fxb"), "Lead" },
        { root.getChildFile ("Vocals/Lead.fxb"), "Vocals/Lead" },
        { root.getChildFile ("Vocals/Dry/Take 2.fxb"), "Vocals/Dry/Take 2" },
        { root.getChildFile ("Mix.v2.fxb"), "Mix.v2" },
        { root.getChildFile ("NoExtension"), "NoExtension" },
        { root.getChildFile (".fxb"), "" },
        { outside.getChildFile ("Song.fxb"), "Song" },
        { outside.getChildFile ("Deep/Song.fxb"), "Song" },
    };
    for (const auto& [file, name] : rows)
        EXPECT_EQ (panel.presetNameFromFile (file), name) << file.getFullPathName();
}

TEST_F (PresetPanelTest, SavingTheChosenFileStoresListsAndShowsThePreset)
{
    auto& panel = makePanel();
    setGain (33.0f);

    // Saving under Live makes a sub-menu with one entry, id 1, names it current and selects it.
    panel.saveToChosenFile (presets.presetsDirectory.getChildFile ("Live/Loud.fxb"));
    EXPECT_TRUE (presets.getPresetFile ("Live/Loud").existsAsFile());
    EXPECT_EQ (presets.getCurrentPresetName(), "Live/Loud");
    EXPECT_EQ (menuText(), "Live{Loud#1} " + folderItem);
    EXPECT_EQ (panel.presetList.getSelectedId(), 1);

    // A file outside the folder only lends its name.
    panel.saveToChosenFile (home.folder.getChildFile ("Elsewhere/Quiet.fxb"));
    // The preset goes to the top of the presets folder as "Quiet", and no Elsewhere folder is
    // made.
    EXPECT_TRUE (presets.getPresetFile ("Quiet").existsAsFile());
    EXPECT_FALSE (home.folder.getChildFile ("Elsewhere").exists());
    EXPECT_EQ (shownText(), "Quiet");
}

TEST_F (PresetPanelTest, SavingUnderAnExistingNameOverwritesIt)
{
    addPreset ("A", 10.0f);
    auto& panel = makePanel();
    setGain (70.0f);

    // A file at the preset's own path overwrites that preset instead of adding another; reloading
    // gives 70, and the list still holds one name.
    panel.saveToChosenFile (presets.getPresetFile ("A"));
    setGain (0.0f);
    presets.loadPreset ("A");
    EXPECT_FLOAT_EQ (gain(), 70.0f);
    EXPECT_EQ (panel.getPresetNames().size(), 1);
}

TEST_F (PresetPanelTest, CancelledOrNamelessChoiceSavesNothing)
{
    auto& panel = makePanel();
    // An empty File, which is what a cancelled chooser gives, and a name that is only the
    // extension both save nothing. No name becomes current, and the list stays with the folder
    // entry alone.
    panel.saveToChosenFile (juce::File());
    panel.saveToChosenFile (presets.presetsDirectory.getChildFile (".fxb"));
    EXPECT_TRUE (presets.getAllPresets().isEmpty());
    EXPECT_TRUE (presets.getCurrentPresetName().isEmpty());
    EXPECT_EQ (menuText(), folderItem);
}

// Needs a display: JUCE's own file browser opens when no native one exists.
TEST_F (PresetPanelTest, SaveOpensTheDialogWithoutWaitingAndTheDialogGoesWithThePanel)
{
    auto& panel = makePanel();
    const auto modalBefore = juce::ModalComponentManager::getInstance()->getNumModalComponents();

    // JUCE's own browser is a modal component and adds one to the count; a platform dialog is not
    // counted, so those checks are made only without one.
    panel.buttonClicked (&panel.saveButton); // returns while the dialog is open
    if (! juce::FileChooser::isPlatformDialogAvailable())
    {
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), modalBefore + 1);
    }
    EXPECT_TRUE (presets.getAllPresets().isEmpty());

    // Still exactly one more than before after the second click, so the first dialog was replaced,
    // not stacked.
    panel.buttonClicked (&panel.saveButton); // a second click replaces the dialog
    if (! juce::FileChooser::isPlatformDialogAvailable())
    {
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), modalBefore + 1);
    }

    // Destroying the panel must take its dialog with it. The test waits up to 5000 ms for the
    // modal count to come back, and nothing may have been saved.
    ownedPanel.reset();
    EXPECT_TRUE (QrvTest::pumpUntil (
        [&] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == modalBefore; }, 5000));
    EXPECT_TRUE (presets.getAllPresets().isEmpty());
}

// The folder goes to xdg-open as an argument of its own, never through a
// shell: quotes, "$" and back quotes in the path stay as they are.
TEST (PresetPanelFolder, OpensTheFolderWithXdgOpenWhateverItsName)
{
    // The home's name holds quotes, $( ) and back quotes, which a shell would act on if the path
    // went through one.
    QrvTest::TemporaryHome home ("qrv home \"$(touch injected)\" `id`");
    const auto tools = home.folder.getChildFile ("tools");
    const auto record = tools.getChildFile ("opened.txt");
    ASSERT_TRUE (tools.createDirectory());
    const auto opener = tools.getChildFile ("xdg-open");
    // This xdg-open writes its first argument to a ".part" file beside itself and renames it into
    // place, so the record appears only once its whole text is written. Single quotes in the
    // record's path are written as '\'' to survive the script's own quoting.
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s' \"$1\" > \"$0.part\" && mv \"$0.part\" '"
                                         + record.getFullPathName().replace ("'", "'\\''") + "'\n",
                                         false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));
    // With tools first on PATH, this xdg-open is found before any other.
    const PathPrefix path (tools);

    BareProcessor processor;
    juce::AudioProcessorValueTreeState state (processor, nullptr, "VELMOR", parameters());
    Service::PresetManager presets (state, "Quorvane", "Velmora");
    Gui::PresetPanel panel (presets);
    // The store's folder lies inside the odd-named home, so the path handed to xdg-open carries
    // those characters.
    ASSERT_TRUE (presets.presetsDirectory.isAChildOf (home.folder));

    // revealFolder is left as the panel sets it, so choosing the entry here must end in a call of
    // the xdg-open above.
    panel.presetList.setSelectedId (Gui::PresetPanel::openFolderItemId, juce::sendNotificationSync);
    // Waits up to 10 s for the record to appear.
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return record.existsAsFile(); }, 10000));
    // The argument arrives byte for byte as the folder's full path.
    EXPECT_EQ (record.loadFileAsString(), presets.presetsDirectory.getFullPathName());
    // No file named "injected" appears in the working directory, so the $( ) part was never run.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("injected").exists());
    // With no current preset, the selection goes back to nothing.
    EXPECT_EQ (panel.presetList.getSelectedId(), 0);
}

// A preset that can't be loaded says so and leaves the box on the preset in
// effect; the arrows go on from the preset the box shows, so the arrow that
// met the bad one meets it again and the other one passes it by.
TEST_F (PresetPanelTest, PresetThatCannotBeLoadedIsReportedAndTheArrowsGoOnFromThePresetShown)
{
    addPreset ("A", 1.0f);
    addPreset ("B", 2.0f);
    addPreset ("C", 3.0f);

    // Each kind of damage is tried on B, with A in effect and a fresh panel.
    for (const auto& bad : badPresets)
    {
        SCOPED_TRACE (bad.description);
        bad.spoil (presets.getPresetFile ("B"));
        presets.loadPreset ("A");
        auto& panel = makePanel();

        // Tried twice to show that the box stays on A, so ">" meets B again each time.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            panel.buttonClicked (&panel.nextButton);
            EXPECT_EQ (noticeShown (loadFailedTitle), loadFailedMessage ("B"));
            EXPECT_FLOAT_EQ (gain(), 1.0f);
            EXPECT_EQ (presets.getCurrentPresetName(), "A");
            EXPECT_EQ (shownText(), "A");
            closeNotice();
        }

        panel.buttonClicked (&panel.previousButton); // before the first: the last
        EXPECT_FLOAT_EQ (gain(), 3.0f);
        EXPECT_EQ (shownText(), "C");
        EXPECT_EQ (panel.getNotice(), nullptr);

        // From C, "<" meets B and fails, and the box stays on C.
        panel.buttonClicked (&panel.previousButton);
        EXPECT_EQ (noticeShown (loadFailedTitle), loadFailedMessage ("B"));
        EXPECT_EQ (shownText(), "C");
        closeNotice();
        panel.buttonClicked (&panel.nextButton); // past the last: the first
        EXPECT_FLOAT_EQ (gain(), 1.0f);
        EXPECT_EQ (shownText(), "A");

        // Choosing B from the list fails just as the arrows do; "<" from A then wraps round to C.
        choose (2); // B in the list
        EXPECT_EQ (noticeShown (loadFailedTitle), loadFailedMessage ("B"));
        EXPECT_FLOAT_EQ (gain(), 1.0f);
        EXPECT_EQ (presets.getCurrentPresetName(), "A");
        EXPECT_EQ (shownText(), "A");
        closeNotice();
        panel.buttonClicked (&panel.previousButton);
        EXPECT_FLOAT_EQ (gain(), 3.0f);
        EXPECT_EQ (shownText(), "C");

        // B is saved whole again with gain 2, so the next kind of damage starts from three good
        // presets.
        setGain (2.0f);
        presets.savePreset ("B"); // mended for the next row
    }
}

// With every preset bad and none in effect, each arrow tries its own end of
// the list, every time: ">" the first, "<" the last.
TEST_F (PresetPanelTest, ArrowsTryTheirEndOfTheListWhenNothingLoads)
{
    addPreset ("A", 1.0f);
    addPreset ("B", 2.0f);
    // Both files are emptied with the last way of spoiling.
    for (const auto* name : { "A", "B" })
        badPresets[2].spoil (presets.getPresetFile (name));
    auto& panel = makePanel();
    setGain (50.0f);

    // With nothing in effect, ">" tries A every time and "<" tries B. Each attempt fails, the
    // selection stays at 0 and the gain at 50.
    for (const auto& [next, expected] : { std::pair { true, "A" }, std::pair { true, "A" }, std::pair { false, "B" } })
    {
        panel.buttonClicked (next ? &panel.nextButton : &panel.previousButton);
        // Each time exactly one viewable notice has this title, so a new failure's notice takes
        // the place of the one still open.
        EXPECT_EQ (noticeShown (loadFailedTitle), loadFailedMessage (expected));
        EXPECT_EQ (panel.presetList.getSelectedId(), 0);
        EXPECT_FLOAT_EQ (gain(), 50.0f);
    }
    closeNotice();
}

// Every preset file is in the list, however its name is spelt: each is
// chosen and loaded from its own file, reached by the arrows and deleted as
// itself, and presets whose names show alike stay apart.
TEST_F (PresetPanelTest, PresetsWhateverTheirFileNamesAreListedChosenSteppedToAndDeleted)
{
    QrvTest::NamedFiles named; // removed before the home goes
    std::map<std::string, float> gainOf; // by the file's own spelling
    const auto& rows = QrvTest::presetFileNames();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        // Preset i gets gain 3(i + 1): 3, 6, 9 and so on, which stays within the 0 to 100 range
        // for up to 33 files.
        const auto value = (float) (i + 1) * 3.0f;
        // A minimal preset: the state's root tag with one PARAM for id "0".
        const juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VELMOR>\n  <PARAM id=\"0\" value=\""
                                  + juce::String (value) + "\"/>\n</VELMOR>\n";
        std::string why;
        const auto file = named.write (presets.presetsDirectory, rows[i].path,
                                       juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), why);
        // Names the file system refuses are reported and left out. The others are keyed by
        // getUnits of the file as written.
        if (file.has_value())
            gainOf[file->getUnits()] = value;
        else
            std::cout << "[ not here ] " << rows[i].description << ": " << why << std::endl;
    }
    ASSERT_GE (gainOf.size(), 3u); // the arrows' walk needs a few

    auto& panel = makePanel();
    const auto listed = presets.listPresets();
    // Every file written must be listed: none is lost or merged with another.
    ASSERT_EQ (listed.size(), gainOf.size());
    const auto count = (int) listed.size();
    // Ids are positions in listPresets plus one.
    const auto expectedGain = [&] (int id) { return gainOf.at (listed[(size_t) id - 1].file.getUnits()); };
    const auto lastPart = [&] (int id) {
        return listed[(size_t) id - 1].name.fromLastOccurrenceOf ("/", false, false);
    };
    for (int id = 1; id <= count; ++id)
        EXPECT_EQ (panel.getPresetNames()[id - 1], listed[(size_t) id - 1].name);

    // Every preset loads from its own file through the list, and no notice opens.
    for (int id = 1; id <= count; ++id)
    {
        SCOPED_TRACE (listed[(size_t) id - 1].name);
        setGain (0.0f);
        choose (id);
        EXPECT_FLOAT_EQ (gain(), expectedGain (id));
        EXPECT_EQ (presets.getCurrentPresetName(), listed[(size_t) id - 1].name);
        EXPECT_EQ (panel.presetList.getSelectedId(), id);
        EXPECT_EQ (shownText(), lastPart (id));
        EXPECT_EQ (panel.getNotice(), nullptr);
    }

    for (const bool next : { true, false })
    {
        SCOPED_TRACE (next ? ">" : "<");
        // Each walk starts from no current preset, so ">" starts at id 1 and "<" at the last id.
        presets.clearCurrentPresetName();
        for (int step = 0; step <= count; ++step) // once round and on past the end
        {
            // count + 1 steps go once round and one step further. With 4 presets, ">" visits 1, 2,
            // 3, 4, 1 and "<" visits 4, 3, 2, 1, 4.
            const auto id = next ? step % count + 1 : count - step % count;
            setGain (0.0f);
            panel.buttonClicked (next ? &panel.nextButton : &panel.previousButton);
            EXPECT_EQ (panel.presetList.getSelectedId(), id);
            EXPECT_FLOAT_EQ (gain(), expectedGain (id)) << listed[(size_t) id - 1].name;
        }
    }
    EXPECT_EQ (panel.getNotice(), nullptr);

    // A file that went after the list was built is told, as a damaged one is.
    choose (1);
    // The second preset's file is removed after the first preset is chosen; choosing the second
    // then opens a notice that its file has gone, and the box stays on id 1 with that preset's
    // gain.
    ASSERT_TRUE (QRV::Platform::RegularFile::remove (listed[1].file));
    choose (2);
    EXPECT_EQ (noticeShown (loadFailedTitle),
               listed[1].name.quoted() + " could not be loaded: its file is no longer in the presets folder.");
    EXPECT_EQ (panel.presetList.getSelectedId(), 1);
    EXPECT_FLOAT_EQ (gain(), expectedGain (1));
    closeNotice();

    // Each deleted as itself: the one chosen goes, every other stays.
    panel.refreshPresetList();
    // Each round chooses the first preset left and deletes it. Only that file goes, every other
    // file stays a regular file, and the current name is cleared.
    for (auto left = presets.listPresets(); ! left.empty(); left = presets.listPresets())
    {
        SCOPED_TRACE (left.front().name);
        choose (1);
        panel.buttonClicked (&panel.deleteButton);
        EXPECT_FALSE (QRV::Platform::RegularFile::isRegularFile (left.front().file));
        for (size_t i = 1; i < left.size(); ++i)
            EXPECT_TRUE (QRV::Platform::RegularFile::isRegularFile (left[i].file)) << left[i].name;
        ASSERT_EQ (presets.listPresets().size(), left.size() - 1);
        EXPECT_TRUE (presets.getCurrentPresetName().isEmpty());
    }
}

TEST_F (PresetPanelTest, SaveThatFailsSaysWhyAndKeepsTheList)
{
    struct Row
    {
        const char* description;
        const char* chosen; // relative to the presets folder
        std::function<juce::String (const juce::File& presetsFolder)> spoil; // gives the reason
    };
    // Each row spoils the folder after the panel has listed A, then saves "Loud.fxb". The reason
    // each row returns is what the notice must quote.
    const Row rows[] {
        { "presets folder is a plain file", "Loud.fxb",
          [] (const juce::File& folder) {
              folder.deleteRecursively();
              folder.replaceWithText ("not a folder");
              return "the presets folder " + folder.getFullPathName() + " is a file, not a folder";
          } },
        { "the preset's name is taken by a folder", "Loud.fxb",
          [] (const juce::File& folder) {
              folder.getChildFile ("Loud.fxb").createDirectory();
              return folder.getChildFile ("Loud.fxb").getFullPathName()
                     + " is a folder or a special file, not a preset file";
          } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.description);
        // Each row starts from a folder holding only A, current, and ends by removing the folder
        // again.
        presets.presetsDirectory.deleteRecursively();
        addPreset ("A", 1.0f);
        presets.loadPreset ("A");
        auto& panel = makePanel();
        const auto listBefore = menuText();
        const auto reason = row.spoil (presets.presetsDirectory);

        panel.saveToChosenFile (presets.presetsDirectory.getChildFile (row.chosen));

        // The notice quotes the name without its extension, then the reason; the list, the box and
        // the current preset stay as they were.
        EXPECT_EQ (noticeShown (Gui::PresetPanel::saveFailedTitle), "\"Loud\" could not be saved: " + reason + ".");
        EXPECT_EQ (menuText(), listBefore);
        EXPECT_EQ (shownText(), "A");
        EXPECT_EQ (presets.getCurrentPresetName(), "A");
        closeNotice();
        presets.presetsDirectory.deleteRecursively();
    }
}

TEST_F (PresetPanelTest, SavingOverAFileThatIsNoPresetKeepsItAsideAndSaysSo)
{
    addPreset ("A", 1.0f);
    const auto file = presets.getPresetFile ("B");
    // Puts cut-off preset text in B's place. The panel is built after this, so B is already
    // listed.
    ASSERT_TRUE (file.replaceWithText ("<VELMOR><PARAM id=\"0\" va"));
    auto& panel = makePanel();
    setGain (9.0f);

    // The save goes through, and the unreadable old text is kept beside the file as
    // "B.fxb.damaged", which the list does not show.
    panel.saveToChosenFile (file);

    EXPECT_EQ (noticeShown (Gui::PresetPanel::keptAsideTitle),
               "\"B\" is saved. The file it replaced could not be read as a preset; it is kept beside it as "
               "\"B.fxb.damaged\".");
    EXPECT_EQ (file.getSiblingFile ("B.fxb.damaged").loadFileAsString(), "<VELMOR><PARAM id=\"0\" va");
    EXPECT_EQ (menuText(), "A#1 B#2 " + folderItem);
    EXPECT_EQ (shownText(), "B");
    closeNotice();
}

// The editor keeps a panel whose notice is open (as with its other open
// windows), and a panel that goes takes its notice with it.
TEST_F (PresetPanelTest, OpenNoticeKeepsThePanelInUseAndGoesWithIt)
{
    auto& panel = makePanel();
    EXPECT_FALSE (panel.isInUse());
    // A nameless save opens a notice, and while it is open the panel reports itself in use.
    panel.saveToChosenFile (presets.presetsDirectory.getChildFile (".fxb"));
    EXPECT_EQ (noticeShown (Gui::PresetPanel::saveFailedTitle), "The preset needs a name.");
    EXPECT_TRUE (panel.isInUse());

    // A SafePointer turns null when its window is deleted, so it shows the notice went with the
    // panel; the X server must then show no window of that title within 3000 ms.
    juce::Component::SafePointer<InfoWindow> notice (panel.getNotice());
    ownedPanel.reset();
    EXPECT_EQ (notice.getComponent(), nullptr);
    EXPECT_TRUE (QrvTest::pumpUntil ([] { return QrvTest::countViewableWindowsTitled (Gui::PresetPanel::saveFailedTitle) == 0; }, 3000));
}
