// The editor's links and the presets folder as the user meets them: what the
// desktop's opener is handed, what the window system shows when nothing
// opens one (the address, to select and copy), and what the process table
// holds afterwards. Opens real windows over a real processor: runs under the
// test display, inside the test namespace.
#include <gtest/gtest.h>

#include "base/Identifiers.h"
#include "gui/AboutUs.h"
#include "gui/AboutUsContent.h"
#include "gui/EditorSettings.h"
#include "gui/InfoWindowContent.h"
#include "gui/LinkOpener.h"
#include "gui/WebLinkButton.h"
#include "gui/WrappedVLMEditor.h"
#include "processor/PluginProcessor.h"
#include "service/PresetManager.h"
#include "support/ChildProcesses.h"
#include "support/ComponentSearch.h"
#include "support/Environment.h"
#include "support/FakeXdgOpen.h"
#include "support/LoopbackServer.h"
#include "support/MessageLoop.h"
#include "support/TemporaryHome.h"
#include "support/WindowView.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{
using Kind = QrvTest::FakeXdgOpen::Kind;

const juce::String makerSite (AboutUsContent::makerSiteUrl);


// Children a link could have left. JUCE's X11 side asks /usr/bin/gsettings
// for the desktop's scale factor and leaves it unreaped when it answers after
// 200 ms (as on a loaded machine): that one is JUCE's, not a link's.
std::vector<std::string> unreapedChildren()
{
    auto unreaped = QrvTest::unreapedChildren();
    unreaped.erase (std::remove_if (unreaped.begin(), unreaped.end(),
                                    [] (const std::string& child) {
                                        return juce::String (child).fromFirstOccurrenceOf (" ", false, false)
                                               == "gsettings";
                                    }),
                    unreaped.end());
    return unreaped;
}

std::set<int> childPids()
{
    std::set<int> pids;
    for (const auto& child : QrvTest::childProcesses())
        if (child.name != "gsettings")
            pids.insert (child.pid);
    return pids;
}

Gui::WebLinkButton* linkIn (juce::Component* root)
{
    if (root == nullptr)
        return nullptr;
    if (auto* link = dynamic_cast<Gui::WebLinkButton*> (root))
        return link;
    for (auto* child : root->getChildren())
        if (auto* link = linkIn (child))
            return link;
    return nullptr;
}

class LinksFixture : public ::testing::Test
{
protected:
    ~LinksFixture() override
    {
        editor.reset();
        owner.reset();
        QrvTest::unsetEnvironmentVariable ("QRV_DEVICE_HTTP_PORT");
    }

    void SetUp() override
    {
        EditorSettings::commonFile().deleteFile();
        editor = std::make_unique<WrappedVLMEditor> (processor);
        // A unit bound: its address stands while the probes find it answering.
        auto& state = processor.getValueTreeState().state;
        state.setProperty (QRV::DEVICE_IP, "127.0.0.1", nullptr);
        state.setProperty (QRV::DEVICE_FINDER_SEARCHING, false, nullptr);
        state.setProperty (QRV::CONNECTION, true, nullptr);
    }

    void TearDown() override
    {
        editor.reset();
        QrvTest::pumpMessages (20);
        EditorSettings::commonFile().deleteFile();
    }

    VLMEditor& panel() { return editor->getPanel(); }

    static bool useHttpPort (int port)
    {
        QrvTest::setEnvironmentVariable ("QRV_DEVICE_HTTP_PORT", std::to_string (port).c_str());
        return true;
    }

    // One way in to a link or the folder: the click, the opener behind it
    // and what it must be handed.
    struct Action
    {
        const char* name;
        std::function<void (LinksFixture&)> click;
        std::function<const Gui::LinkOpener& (LinksFixture&)> opener;
        std::function<juce::String (LinksFixture&)> target;
        const char* failedTitle;
    };

    static std::vector<Action> actions()
    {
        const auto menuLinks = [] (LinksFixture& f) -> const Gui::LinkOpener& { return f.panel().menu.links; };
        return {
            { "Website", [] (LinksFixture& f) { f.panel().handleMenuResult (EditorMenu::websiteItem); }, menuLinks,
              [] (LinksFixture&) { return juce::String ("http://127.0.0.1"); }, Gui::LinkOpener::webPageFailedTitle },
            { "Check for available Updates",
              [] (LinksFixture& f) { f.panel().handleMenuResult (EditorMenu::updatesItem); }, menuLinks,
              [] (LinksFixture&) { return makerSite; }, Gui::LinkOpener::webPageFailedTitle },
            { "About Us link",
              [] (LinksFixture& f) {
                  if (f.panel().menu.aboutWindow == nullptr)
                      f.panel().handleMenuResult (EditorMenu::aboutItem);
                  f.aboutLink()->triggerClick();
              },
              [] (LinksFixture& f) -> const Gui::LinkOpener& { return f.aboutLink()->getOpener(); },
              [] (LinksFixture&) { return makerSite; }, Gui::LinkOpener::webPageFailedTitle },
            { "Open Presets Folder...",
              [] (LinksFixture& f) {
                  f.panel().presetPanel->presetList.setSelectedId (Gui::PresetPanel::openFolderItemId,
                                                                   juce::sendNotificationSync);
              },
              [] (LinksFixture& f) -> const Gui::LinkOpener& { return f.panel().presetPanel->getFolderOpener(); },
              [] (LinksFixture& f) { return f.processor.getPresetManager().presetsDirectory.getFullPathName(); },
              Gui::LinkOpener::folderFailedTitle },
        };
    }

    Gui::WebLinkButton* aboutLink() { return linkIn (panel().menu.aboutWindow.getComponent()); }

    // The notice as the window system shows it, and its address field: the
    // text, read-only, and what select-all and copy put on the clipboard.
    void expectNoticeWithAddressToCopy (InfoWindow* notice, const char* title, const juce::String& address)
    {
        ASSERT_NE (notice, nullptr);
        ASSERT_TRUE (QrvTest::pumpUntil ([&] { return QrvTest::windowViewOf (*notice).viewable; }, 3000));
        EXPECT_EQ (QrvTest::windowViewOf (*notice).title, title);
        EXPECT_EQ (QrvTest::countViewableWindowsTitled (title), 1);

        auto* content = dynamic_cast<InfoWindowContent*> (notice->getContentComponent());
        ASSERT_NE (content, nullptr);
        EXPECT_TRUE (content->getMessage().isNotEmpty());
        auto* field = content->getSelectableText();
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (field->getText(), address);
        EXPECT_TRUE (field->isShowing());
        EXPECT_TRUE (field->isReadOnly());
        EXPECT_TRUE (content->getLocalBounds().contains (field->getBounds()));
        auto* ok = QrvTest::buttonNamed (content, "ok");
        ASSERT_NE (ok, nullptr);
        EXPECT_FALSE (field->getBounds().intersects (ok->getBounds()));

        juce::SystemClipboard::copyTextToClipboard ("(nothing copied)");
        field->grabKeyboardFocus();
        EXPECT_TRUE (field->keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0)));
        EXPECT_EQ (field->getHighlightedText(), address);
        EXPECT_TRUE (field->keyPressed (juce::KeyPress ('c', juce::ModifierKeys::commandModifier, 0)));
        EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), address);

        // Typing changes nothing.
        EXPECT_FALSE (field->keyPressed (juce::KeyPress ('x', {}, 'x')));
        EXPECT_FALSE (field->keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
        EXPECT_EQ (field->getText(), address);
    }

    QrvTest::TemporaryHome home { "qrv-links-home" };
    QrvTest::LoopbackServer unit;
    const bool portSet = useHttpPort (unit.port());
    std::unique_ptr<QRV::PluginProcessor> owner = std::make_unique<QRV::PluginProcessor>();
    QRV::PluginProcessor& processor = *owner;
    std::unique_ptr<WrappedVLMEditor> editor;
};

using Links = LinksFixture;

class LinksNothingOpens : public LinksFixture, public ::testing::WithParamInterface<Kind>
{
};
} // namespace

// Every link and the presets folder go to xdg-open, each as one argument,
// and each click is over once xdg-open is: no notice, and no child of this
// process left in the process table, <defunct> or otherwise.
TEST_F (Links, EachOpensThroughXdgOpenAndLeavesNoChild)
{
    QrvTest::FakeXdgOpen xdgOpen (home.folder, Kind::opens);
    const auto before = childPids();

    juce::StringArray expected;
    for (const auto& action : actions())
    {
        SCOPED_TRACE (action.name);
        for (int click = 0; click < 2; ++click)
        {
            action.click (*this);
            expected.add (action.target (*this));
            ASSERT_TRUE (QrvTest::pumpUntil (
                [&] { return xdgOpen.calls().size() == expected.size() && ! action.opener (*this).isBusy(); }, 10000));
            EXPECT_EQ (action.opener (*this).getNotice(), nullptr);
        }
    }
    EXPECT_EQ (xdgOpen.calls(), expected);
    EXPECT_EQ (childPids(), before);
    EXPECT_EQ (unreapedChildren(), std::vector<std::string>());
    EXPECT_EQ (QrvTest::countViewableWindowsTitled (Gui::LinkOpener::webPageFailedTitle), 0);
    EXPECT_EQ (QrvTest::countViewableWindowsTitled (Gui::LinkOpener::folderFailedTitle), 0);
}

// When xdg-open gives up, or there is none, the user is told in a notice
// that shows the address (or the folder's path) to select and copy; the
// notice closes with the editor, and no child is left.
TEST_P (LinksNothingOpens, NoticeShowsTheAddressToCopy)
{
    QrvTest::FakeXdgOpen xdgOpen (home.folder, GetParam());
    const auto before = childPids();

    std::vector<juce::Component::SafePointer<InfoWindow>> notices;
    for (const auto& action : actions())
    {
        SCOPED_TRACE (action.name);
        action.click (*this);
        ASSERT_TRUE (QrvTest::pumpUntil ([&] { return action.opener (*this).getNotice() != nullptr; }, 10000));
        EXPECT_FALSE (action.opener (*this).isBusy());
        expectNoticeWithAddressToCopy (action.opener (*this).getNotice(), action.failedTitle, action.target (*this));
        notices.emplace_back (action.opener (*this).getNotice());

        // Another click replaces the notice: one at a time per opener.
        action.click (*this);
        ASSERT_TRUE (QrvTest::pumpUntil ([&] { return notices.back() == nullptr; }, 10000));
        ASSERT_TRUE (QrvTest::pumpUntil ([&] { return action.opener (*this).getNotice() != nullptr; }, 10000));
        notices.back() = action.opener (*this).getNotice();
        delete notices.back().getComponent();
        // The about box the link is in makes way for the next action's notice.
        delete panel().menu.aboutWindow.getComponent();
    }
    EXPECT_EQ (xdgOpen.calls().size(), GetParam() == Kind::missing ? 0 : 8);
    EXPECT_EQ (childPids(), before);
    EXPECT_EQ (unreapedChildren(), std::vector<std::string>());

    actions()[1].click (*this);
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return panel().menu.links.getNotice() != nullptr; }, 10000));
    juce::Component::SafePointer<InfoWindow> open (panel().menu.links.getNotice());
    editor.reset();
    EXPECT_EQ (open.getComponent(), nullptr);
}

// A link's notice waits its turn behind a notice that is up, here the
// "Connection lost" of a unit gone, rather than open on top of it.
TEST_F (Links, NoticeWaitsForTheConnectionLostOneToClose)
{
    QrvTest::FakeXdgOpen xdgOpen (home.folder, Kind::fails);
    auto& state = processor.getValueTreeState().state;
    state.setProperty (QRV::UDP_CONNECTION_REASON, "Heartbeat timeout", nullptr);
    state.setProperty (QRV::UDP_CONNECTED, false, nullptr);
    ASSERT_TRUE (QrvTest::pumpUntil ([] { return QrvTest::countViewableWindowsTitled ("Connection lost") == 1; }, 10000));

    panel().handleMenuResult (EditorMenu::websiteItem);
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return ! panel().menu.links.isBusy(); }, 10000));
    QrvTest::pumpMessages (300);
    EXPECT_EQ (QrvTest::countViewableWindowsTitled (Gui::LinkOpener::webPageFailedTitle), 0);
    EXPECT_EQ (panel().menu.links.getNotice(), nullptr);
    EXPECT_EQ (QrvTest::countViewableWindowsTitled ("Connection lost"), 1);

    ASSERT_NE (panel().infoWindow.getComponent(), nullptr);
    panel().infoWindow->closeButtonPressed();
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return panel().menu.links.getNotice() != nullptr; }, 10000));
    expectNoticeWithAddressToCopy (panel().menu.links.getNotice(), Gui::LinkOpener::webPageFailedTitle,
                                   "http://127.0.0.1");
    QrvTest::movePointerTo ({ 5, 5 });
    EXPECT_TRUE (QrvTest::pumpUntil ([] { return QrvTest::countViewableWindowsTitled ("Connection lost") == 0; }, 10000));
}

INSTANTIATE_TEST_SUITE_P (Openers, LinksNothingOpens, ::testing::Values (Kind::fails, Kind::missing),
                          [] (const auto& kind) { return std::string (QrvTest::FakeXdgOpen::nameOf (kind.param)); });

// The unit's page is opened only for a plain dotted IPv4 address; "Website"
// without an address, or with anything else, runs nothing and shows nothing.
TEST_F (Links, UnitPageOnlyForAWellFormedAddress)
{
    QrvTest::FakeXdgOpen xdgOpen (home.folder, Kind::opens);
    struct Case
    {
        const char* address;
        const char* opened; // "" for nothing
    };
    const Case cases[] { { "10.0.0.2", "http://10.0.0.2" }, { "", "" }, { "10.0.0.300", "" }, { "10.0.0", "" },
                         { "10.0.0.2 --help", "" }, { "10.0.0.2/x\"$(id)\"", "" }, { "unit.local", "" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        const auto callsBefore = xdgOpen.calls().size();
        panel().deviceIpValue = juce::String (c.address);
        panel().handleMenuResult (EditorMenu::websiteItem);
        QrvTest::pumpUntil ([&] { return ! panel().menu.links.isBusy(); }, 10000);
        const auto calls = xdgOpen.calls();
        if (juce::String (c.opened).isEmpty())
        {
            EXPECT_EQ (calls.size(), callsBefore);
        }
        else
        {
            ASSERT_EQ (calls.size(), callsBefore + 1);
            EXPECT_EQ (calls[callsBefore], c.opened);
        }
        EXPECT_EQ (panel().menu.links.getNotice(), nullptr);
    }
}

// A presets folder that is gone is told with its path; nothing is run for it.
TEST_F (Links, PresetsFolderThatIsGoneIsToldWithItsPath)
{
    const auto folder = processor.getPresetManager().presetsDirectory;
    ASSERT_TRUE (folder.deleteRecursively());
    const auto before = childPids();

    panel().presetPanel->presetList.setSelectedId (Gui::PresetPanel::openFolderItemId, juce::sendNotificationSync);
    const auto& opener = panel().presetPanel->getFolderOpener();
    EXPECT_FALSE (opener.isBusy());
    expectNoticeWithAddressToCopy (opener.getNotice(), Gui::LinkOpener::folderFailedTitle, folder.getFullPathName());
    EXPECT_EQ (childPids(), before);
}

// What counts as a web address to hand to the desktop.
TEST (LinkOpener, WebAddressesOnly)
{
    struct Case
    {
        const char* address;
        bool accepted;
    };
    const Case cases[] { { "https://www.quorvane.com", true },
                         { "http://10.0.0.2", true },
                         { "HTTPS://www.quorvane.com/updates?v=2.7.2#top", true },
                         { "", false },
                         { "http://", false },
                         { "www.quorvane.com", false },
                         { "file:///etc/passwd", false },
                         { "javascript:alert(1)", false },
                         { "ftp://host/file", false },
                         { "http://-x", false },
                         { "http://a b", false },
                         { "http://a\"$(id)\"", false },
                         { "https://a`id`", false },
                         { "https://a;reboot", false },
                         { "https://a\nb", false } };
    for (const auto& c : cases)
        EXPECT_EQ (Gui::LinkOpener::isWebAddress (c.address), c.accepted) << c.address;
}
