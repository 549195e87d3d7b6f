// The editor's main panel over a real processor: layout, the state it shows,
// the menus' actions and the window that scales it. Opens real windows: runs
// under the test display, inside the test namespace.
#include <gtest/gtest.h>

#include "base/DeviceList.h"
#include "base/Identifiers.h"
#include "processor/PluginProcessor.h"
#include "gui/EditorSettings.h"
#include "gui/InfoWindowContent.h"
#include "gui/LabeledComboBox.h"
#include "gui/LabeledSlider.h"
#include "gui/Palette.h"
#include "gui/WrappedVLMEditor.h"
#include "platform/WindowPlace.h"
#include "support/PropertyHistory.h"
#include "support/LoopbackServer.h"
#include "service/PresetManager.h"
#include "support/CommonAppData.h"
#include "support/DeviceMenuPick.h"
#include "support/Environment.h"
#include "support/MessageLoop.h"
#include "support/TemporaryHome.h"
#include "support/WindowView.h"

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using QRV::PluginProcessor;

namespace
{
void setPlain (PluginProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getValueTreeState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// A unit bound and streaming, as the device management leaves the state.
void markStreaming (juce::ValueTree& state)
{
    state.setProperty (QRV::DEVICE_IP, "127.0.0.1", nullptr);
    state.setProperty (QRV::DEVICE_FINDER_SEARCHING, false, nullptr);
    state.setProperty (QRV::CONNECTION, true, nullptr);
    state.setProperty (QRV::UDP_CONNECTED, true, nullptr);
}

class EditorFixture : public ::testing::Test
{
protected:
    ~EditorFixture() override
    {
        editor.reset();
        owner.reset();
        QrvTest::unsetEnvironmentVariable ("QRV_DEVICE_HTTP_PORT");
    }

    void SetUp() override { EditorSettings::commonFile().deleteFile(); }

    void TearDown() override
    {
        editor.reset();
        QrvTest::pumpMessages (20);
        EditorSettings::commonFile().deleteFile();
    }

    // The window is built directly: createEditor would also start a search.
    void openEditor() { editor = std::make_unique<WrappedVLMEditor> (processor); }

    VLMEditor& panel() { return editor->getPanel(); }
    juce::ValueTree& state() { return processor.getValueTreeState().state; }

    static bool useHttpPort (int port)
    {
        QrvTest::setEnvironmentVariable ("QRV_DEVICE_HTTP_PORT", std::to_string (port).c_str());
        return std::getenv ("QRV_DEVICE_HTTP_PORT") != nullptr;
    }

    // Something accepts connections at 127.0.0.1 on the unit's HTTP port, so
    // the processor's reachability probes find a "unit" there. Each test
    // program has a port of its own: ctest runs several at once. The
    // processor reads the port when it is made, so the members go in order.
    QrvTest::LoopbackServer unit;
    const bool portSet = useHttpPort (unit.port());
    std::unique_ptr<PluginProcessor> owner = std::make_unique<PluginProcessor>();
    PluginProcessor& processor = *owner;
    std::unique_ptr<WrappedVLMEditor> editor;
};

using VLMEditorLayout = EditorFixture;
using VLMEditorStatus = EditorFixture;
using VLMEditorMenu = EditorFixture;
using WrappedEditorScale = EditorFixture;
} // namespace

//==============================================================================
TEST_F (VLMEditorLayout, FrontPanelFollowsTheLayoutTables)
{
    openEditor();
    auto& p = panel();
    EXPECT_EQ (p.getBounds(), juce::Rectangle<int> (0, 0, 1678, 527));
    EXPECT_EQ (p.background->getBounds(), juce::Rectangle<int> (39, 50, 1600, 437));
    EXPECT_EQ (p.presetPanel->getBounds(), juce::Rectangle<int> (0, 0, 1678, 50));
    EXPECT_EQ (p.statusBar->getBounds(), juce::Rectangle<int> (0, 487, 1678, 40));

    ASSERT_EQ (p.knobs.size(), processor.getKnobLayout().size());
    ASSERT_EQ (p.knobs.size(), 15);
    for (int i = 0; i < p.knobs.size(); ++i)
        EXPECT_EQ (p.knobs[i]->getBounds(), processor.getKnobLayout()[i]->bounds.translated (39, 0)) << i;

    ASSERT_EQ (p.switches.size(), 3);
    for (int i = 0; i < p.switches.size(); ++i)
    {
        const auto r = processor.getSwitchLayout()[i]->bounds;
        EXPECT_EQ (p.switches[i]->getBounds(), r.translated (39, 0)) << i;
        const auto id = processor.getSwitchLayout()[i]->parameterId.getParamID();
        const juce::Rectangle<int> caption (r.getX() + 39 + r.getWidth() / 2 - 45, r.getBottom(), 90, 18);
        if (id == "5")
        {
            EXPECT_EQ (p.autoGainLabel.getBounds(), caption);
        }
        if (id == "22")
        {
            EXPECT_EQ (p.dualMonoLabel.getBounds(), caption);
        }
    }
    EXPECT_EQ (p.autoGainLabel.getText(), "Auto-Gain");
    EXPECT_EQ (p.dualMonoLabel.getText(), "Dual Mono");

    EXPECT_EQ (p.meterLeft->getBounds(), juce::Rectangle<int> (684, 103, 310, 183));
    EXPECT_EQ (p.needleLeft->getBounds(), juce::Rectangle<int> (684, 103, 310, 183));
    EXPECT_EQ (p.stripLeft->getBounds(), juce::Rectangle<int> (684, 256, 310, 30));
    EXPECT_EQ (p.meterRight->getBounds(), juce::Rectangle<int> (684, 540, 310, 183));
    EXPECT_FALSE (p.meterRight->isVisible());
    EXPECT_FALSE (p.needleRight->isVisible());
    EXPECT_FALSE (p.stripRight->isVisible());

    // The strips lie above everything, the preset panel above the front panel.
    const auto& children = p.getChildren();
    EXPECT_EQ (children.getLast(), p.stripRight.get());
    EXPECT_EQ (children[children.size() - 2], p.stripLeft.get());
    EXPECT_GT (children.indexOf (p.presetPanel.get()), children.indexOf (p.background.get()));

    // The settings window holds the page under its one tab.
    ASSERT_EQ (p.settingsWindow->tabs->getNumTabs(), 1);
    EXPECT_EQ (p.settingsWindow->tabs->getTabNames()[0], "Device Settings");
    EXPECT_EQ (p.settingsWindow->tabs->getTabContentComponent (0), p.deviceSettings.get());
    EXPECT_FALSE (p.settingsWindow->isVisible());
}

TEST_F (VLMEditorLayout, DualMonoAtOpeningShowsTheSecondChannel)
{
    state().setProperty (QRV::DUAL_MONO, true, nullptr);
    openEditor();
    auto& p = panel();
    EXPECT_EQ (editor->getHeight(), 964);
    EXPECT_EQ (p.getHeight(), 964);
    EXPECT_EQ (p.background->getBounds(), juce::Rectangle<int> (39, 50, 1600, 874));
    EXPECT_EQ (p.statusBar->getY(), 924);
    EXPECT_TRUE (p.meterRight->isVisible());
    EXPECT_TRUE (p.needleRight->isVisible());
    EXPECT_TRUE (p.stripRight->isVisible());
    EXPECT_TRUE (p.background->dualMono.load());
}

TEST_F (VLMEditorLayout, SideStripsAreDarkestAtTheOuterEdges)
{
    openEditor();
    auto& p = panel();
    juce::Image image (juce::Image::ARGB, 1678, 527, true);
    {
        juce::Graphics g (image);
        p.paint (g);
    }
    auto near = [] (juce::Colour a, juce::Colour b) {
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
               && std::abs (a.getBlue() - b.getBlue()) <= 2;
    };
    EXPECT_TRUE (near (image.getPixelAt (0, 300), Gui::Palette::sideStripDark));
    EXPECT_TRUE (near (image.getPixelAt (38, 300), Gui::Palette::sideStripLight));
    EXPECT_TRUE (near (image.getPixelAt (1677, 300), Gui::Palette::sideStripDark));
    EXPECT_TRUE (near (image.getPixelAt (1639, 300), Gui::Palette::sideStripLight));
    EXPECT_EQ (image.getPixelAt (800, 300), juce::Colour (0xff000000));
}

TEST_F (VLMEditorLayout, SettingsPageHoldsMeterFacesAndBalance)
{
    state().setProperty (QRV::BALANCE, 1.5, nullptr);
    openEditor();
    auto& settings = panel().deviceSettings->settings;
    ASSERT_EQ (settings.size(), 2u);

    auto* faces = dynamic_cast<LabeledComboBox*> (settings[0].get());
    ASSERT_NE (faces, nullptr);
    EXPECT_EQ (faces->getText(), "Change VU Meter Image");
    juce::StringArray ids;
    for (juce::PopupMenu::MenuItemIterator it (*faces->comboBox.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        EXPECT_NE (item.customComponent, nullptr);
        ids.add (juce::String (item.itemID) + (item.shouldBreakAfter ? "|" : ""));
    }
    EXPECT_EQ (ids.joinIntoString (" "), "1 2 3 4 5 6 7| 8 9 10 11 12 13 14| 15 16 17 18 19 20 21");
    EXPECT_EQ (faces->comboBox.getSelectedId(), 1);

    auto* balance = dynamic_cast<LabeledSlider*> (settings[1].get());
    ASSERT_NE (balance, nullptr);
    EXPECT_DOUBLE_EQ (balance->slider.getValue(), 1.5);
    EXPECT_DOUBLE_EQ (balance->slider.getMinimum(), -3.0);
    EXPECT_DOUBLE_EQ (balance->slider.getMaximum(), 3.0);
}

TEST_F (VLMEditorLayout, MeterImageNumberIsAddedOnceAndKept)
{
    ASSERT_FALSE (state().hasProperty (QRV::METER_IMAGE_NUMBER));
    openEditor();
    EXPECT_EQ ((int) state()[QRV::METER_IMAGE_NUMBER], 0);
    editor.reset();

    state().setProperty (QRV::METER_IMAGE_NUMBER, 4, nullptr);
    openEditor();
    EXPECT_EQ ((int) state()[QRV::METER_IMAGE_NUMBER], 4);
}

TEST_F (VLMEditorLayout, SwitchLampsAndMeterFaces)
{
    openEditor();
    auto& p = panel();
    for (int i = 0; i < p.switches.size(); ++i)
    {
        const auto id = processor.getSwitchLayout()[i]->parameterId.getParamID();
        const bool litWhenOn = id == "5" || id == "22";
        const auto& expectedNormal = litWhenOn ? *p.switchUnlitImage : *p.switchLitImage;
        EXPECT_TRUE (p.switches[i]->getNormalImage() == expectedNormal) << id;
        EXPECT_TRUE (p.switches[i]->getClickingTogglesState()) << id;
    }

    // The Meter Image parameter picks both faces; a value with no face changes nothing.
    EXPECT_TRUE (p.meterLeft->image == *p.imageManager->getMeterImage (0));
    setPlain (processor, "6", 3.0f);
    QrvTest::pumpMessages (50);
    EXPECT_TRUE (p.meterLeft->image == *p.imageManager->getMeterImage (3));
    EXPECT_TRUE (p.meterRight->image == *p.imageManager->getMeterImage (3));
}

TEST_F (VLMEditorLayout, KnobDragMarksMouseDrag)
{
    markStreaming (state());
    openEditor();
    ASSERT_TRUE (unit.isListening());
    QrvTest::PropertyHistory history (state(), { QRV::MOUSE_DRAG });
    auto& slider = panel().knobs[0]->slider;
    ASSERT_TRUE (slider.isEnabled());

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> centre (slider.getWidth() / 2.0f, slider.getHeight() / 2.0f);
    const auto now = juce::Time::getCurrentTime();
    auto event = [&] (juce::Point<float> at, bool dragged) {
        return juce::MouseEvent (source, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &slider, &slider, now, centre, now, 1, dragged);
    };
    slider.mouseDown (event (centre, false));
    EXPECT_TRUE ((bool) state()[QRV::MOUSE_DRAG]);
    slider.mouseDrag (event (centre.translated (0.0f, -20.0f), true));
    slider.mouseUp (event (centre.translated (0.0f, -20.0f), true));
    EXPECT_FALSE ((bool) state()[QRV::MOUSE_DRAG]);

    // A plain click without movement marks and clears it too.
    slider.mouseDown (event (centre, false));
    slider.mouseUp (event (centre, false));

    const auto values = history.valuesOf (QRV::MOUSE_DRAG);
    ASSERT_EQ (values.size(), 4u);
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ ((bool) values[i], i % 2 == 0) << i;
}

//==============================================================================
namespace
{
struct StatusCase
{
    const char* name;
    const char* deviceIp;
    bool searching, connection, udpConnected;
    const char* reason;
    int stripState;
    const char* stripText; // empty: the mode name
    Gui::StatusBar::State barState;
    bool enabled;
};

using Bar = Gui::StatusBar::State;

void PrintTo (const StatusCase& c, std::ostream* os) { *os << c.name; }

class VLMEditorStatusRules : public EditorFixture, public ::testing::WithParamInterface<StatusCase>
{
};
} // namespace

TEST_P (VLMEditorStatusRules, StripsBarAndEnabling)
{
    const auto& c = GetParam();
    openEditor();
    auto& s = state();
    // The processor probes DEVICE_IP when UDP_CONNECTED changes: the answering
    // address stands while it does.
    s.setProperty (QRV::UDP_CONNECTION_REASON, c.reason, nullptr);
    s.setProperty (QRV::DEVICE_IP, "127.0.0.1", nullptr);
    s.setProperty (QRV::UDP_CONNECTED, c.udpConnected, nullptr);
    s.setProperty (QRV::DEVICE_IP, c.deviceIp, nullptr);
    s.setProperty (QRV::DEVICE_FINDER_SEARCHING, c.searching, nullptr);
    s.setProperty (QRV::CONNECTION, c.connection, nullptr);
    QrvTest::pumpMessages (20);

    auto& p = panel();
    const auto expectedText = juce::String::fromUTF8 (c.stripText).isEmpty() ? juce::String ("Cobaltix")
                                                                               : juce::String::fromUTF8 (c.stripText);
    EXPECT_EQ (p.stripLeft->getState(), c.stripState);
    EXPECT_EQ (p.stripLeft->getText(), expectedText);
    EXPECT_EQ (p.stripRight->getText(), expectedText);
    EXPECT_EQ (p.statusBar->getState(), c.barState);
    EXPECT_EQ (p.knobs[0]->isEnabled(), c.enabled);
    EXPECT_NEAR (p.knobs[0]->getAlpha(), c.enabled ? 1.0f : 0.5f, 0.01f);
    EXPECT_EQ (p.switches[0]->isEnabled(), c.enabled);
    EXPECT_FLOAT_EQ (p.switches[0]->getAlpha(), 1.0f);
    EXPECT_EQ (p.meterLeft->isEnabled(), c.enabled);
    EXPECT_EQ (p.presetPanel->isEnabled(), true);
    // No reason but a heartbeat's opens a window.
    EXPECT_EQ (p.infoWindow.getComponent(), nullptr);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, VLMEditorStatusRules,
    ::testing::Values (
        StatusCase { "Streaming", "127.0.0.1", false, true, true, "", 0, "", Bar::connected, true },
        StatusCase { "SearchingWinsOverAll", "127.0.0.1", true, true, true, "", 1, "Searching\xe2\x80\xa6", Bar::searching, false },
        StatusCase { "BlankAddress", "   ", false, true, true, "", 2, "No device found", Bar::noDevice, false },
        StatusCase { "Unreachable", "127.0.0.1", false, false, true, "", 2, "Device unreachable", Bar::noDevice, false },
        StatusCase { "NoDataWithoutReason", "127.0.0.1", false, true, false, "", 2, "No data from device", Bar::noDevice, false },
        StatusCase { "ReasonShown", "127.0.0.1", false, true, false, "Receiver stopped", 2, "Receiver stopped", Bar::noDevice, false }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST_F (VLMEditorStatus, AddressGoneRebuildsThePresetPanel)
{
    markStreaming (state());
    openEditor();
    auto* before = panel().presetPanel.get();
    state().setProperty (QRV::CONNECTION, false, nullptr);
    EXPECT_EQ (panel().presetPanel.get(), before);

    state().setProperty (QRV::DEVICE_IP, "  ", nullptr);
    EXPECT_NE (panel().presetPanel.get(), before);
    EXPECT_EQ (panel().presetPanel->getBounds(), juce::Rectangle<int> (0, 0, 1678, 50));
    EXPECT_EQ (panel().presetPanel->leftInset, 39);
    EXPECT_EQ (panel().getChildren().getLast(), panel().presetPanel.get());
    EXPECT_EQ (panel().stripLeft->getText(), "No device found");
}

// A preset that can't be loaded, met through the editor: its notice is up,
// the box doesn't claim it, and the panel with its notice stays while the
// unit's address goes; closing the editor takes the notice with it.
TEST_F (VLMEditorStatus, PresetThatCannotBeLoadedIsShownAndKeepsThePanel)
{
    const juce::String title = "Preset could not be loaded";
    const juce::String name = "qrv editor test cut short";
    const auto file = processor.getPresetManager().getPresetFile (name);
    ASSERT_TRUE (file.replaceWithText ("<VELMOR><PARAM id=\"0\""));
    markStreaming (state());
    openEditor();
    auto* presets = panel().presetPanel.get();
    const auto index = presets->getPresetNames().indexOf (name);
    ASSERT_GE (index, 0);

    presets->presetList.setSelectedId (index + 1, juce::sendNotificationSync);
    file.deleteFile();

    ASSERT_NE (presets->getNotice(), nullptr);
    EXPECT_TRUE (QrvTest::pumpUntil ([&] { return QrvTest::countViewableWindowsTitled (title) == 1; }, 3000));
    auto* content = dynamic_cast<InfoWindowContent*> (presets->getNotice()->getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getMessage(), name.quoted() + " could not be loaded. The file may be corrupted or saved by an "
                                                      "incompatible version of the plugin.");
    EXPECT_NE (presets->presetList.getText(), name);

    state().setProperty (QRV::DEVICE_IP, "  ", nullptr);
    EXPECT_EQ (panel().presetPanel.get(), presets);
    EXPECT_NE (presets->getNotice(), nullptr);

    editor.reset();
    EXPECT_TRUE (QrvTest::pumpUntil ([&] { return QrvTest::countViewableWindowsTitled (title) == 0; }, 3000));
}

TEST_F (VLMEditorStatus, ModeNameFollowsTheModeParameter)
{
    markStreaming (state());
    openEditor();
    setPlain (processor, "10", 3.0f);
    QrvTest::pumpMessages (20);
    EXPECT_EQ (panel().stripLeft->getText(), "Garnetto");
    setPlain (processor, "10", 10.0f);
    QrvTest::pumpMessages (20);
    EXPECT_EQ (panel().stripLeft->getText(), "Harbrel");

    EXPECT_EQ (VLMEditor::modeName (11), "Harbrel");
    EXPECT_EQ (VLMEditor::modeName (-1), "Cobaltix");
}

TEST_F (VLMEditorStatus, HeartbeatTimeoutOpensOneConnectionLostWindow)
{
    markStreaming (state());
    openEditor();
    auto& s = state();
    s.setProperty (QRV::UDP_CONNECTION_REASON, "Heartbeat timeout", nullptr);
    s.setProperty (QRV::UDP_CONNECTED, false, nullptr);
    // A notice waits for the editor's start to be over (this one never shows).
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return panel().infoWindow.getComponent() != nullptr; }, 5000));
    EXPECT_EQ (panel().infoWindow->getName(), "Connection lost");
    EXPECT_EQ (panel().stripLeft->getText(), "Heartbeat timeout");
    auto* first = panel().infoWindow.getComponent();

    // A second timeout while the first message is open gives no second window.
    s.setProperty (QRV::UDP_CONNECTED, true, nullptr);
    s.setProperty (QRV::UDP_CONNECTED, false, nullptr);
    EXPECT_EQ (panel().infoWindow.getComponent(), first);
    int windows = 0;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* window = dynamic_cast<InfoWindow*> (juce::Desktop::getInstance().getComponent (i)))
            windows += window->getName() == "Connection lost" ? 1 : 0;
    EXPECT_EQ (windows, 1);
    delete first;
}

namespace
{
struct StreamReport
{
    const char* name;
    std::vector<std::pair<juce::Identifier, juce::var>> writes;
    int windows;
};

void PrintTo (const StreamReport& c, std::ostream* os) { *os << c.name; }

class VLMEditorStreamReports : public EditorFixture, public ::testing::WithParamInterface<StreamReport>
{
};
} // namespace

// What the X server shows after the stream state is written in each order.
TEST_P (VLMEditorStreamReports, OpenOneConnectionLostWindowPerTimeout)
{
    const auto& c = GetParam();
    markStreaming (state());
    state().setProperty (QRV::UDP_CONNECTION_REASON, "Receiving data", nullptr);
    openEditor();
    for (const auto& [property, value] : c.writes)
        state().setProperty (property, value, nullptr);
    // A notice waits for the editor's start to be over (this one never shows).
    if (c.windows > 0)
        QrvTest::pumpUntil ([&] { return QrvTest::countViewableWindowsTitled ("Connection lost") >= c.windows; }, 5000);
    else
        QrvTest::pumpMessages (2500);
    QrvTest::pumpMessages (200);

    EXPECT_EQ (QrvTest::countViewableWindowsTitled ("Connection lost"), c.windows);
    if (c.windows > 0)
    {
        ASSERT_NE (panel().infoWindow.getComponent(), nullptr);
        auto* content = dynamic_cast<InfoWindowContent*> (panel().infoWindow->getContentComponent());
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (content->getMessage(), "Heartbeat timeout.\nReconnecting...");
        EXPECT_TRUE (QrvTest::windowViewOf (*panel().infoWindow).viewable);
    }
    delete panel().infoWindow.getComponent();
}

INSTANTIATE_TEST_SUITE_P (
    Orders, VLMEditorStreamReports,
    ::testing::Values (
        // The receiver's order: the flag, then the reason.
        StreamReport { "FlagThenReason",
                       { { QRV::UDP_CONNECTED, false }, { QRV::UDP_CONNECTION_REASON, "Heartbeat timeout" } }, 1 },
        StreamReport { "ReasonThenFlag",
                       { { QRV::UDP_CONNECTION_REASON, "Heartbeat timeout" }, { QRV::UDP_CONNECTED, false } }, 1 },
        StreamReport { "ReceiverStopped",
                       { { QRV::UDP_CONNECTED, false }, { QRV::UDP_CONNECTION_REASON, "Receiver stopped" } }, 0 },
        StreamReport { "StoppedAfterATimeout",
                       { { QRV::UDP_CONNECTED, false },
                         { QRV::UDP_CONNECTION_REASON, "Heartbeat timeout" },
                         { QRV::UDP_CONNECTION_REASON, "Receiver stopped" } },
                       1 }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST_F (VLMEditorStatus, ChangesFromAnotherThreadArriveOnTheMessageThread)
{
    state().setProperty (QRV::DEVICE_FINDER_SEARCHING, false, nullptr);
    openEditor();
    std::thread writer ([this] {
        state().setProperty (QRV::DUAL_MONO, true, nullptr);
        state().setProperty (QRV::DEVICE_IP, "127.0.0.1", nullptr);
    });
    writer.join();
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return panel().dualMono && editor->getHeight() == 964; }, 2000));
    EXPECT_TRUE (panel().meterRight->isVisible());
    EXPECT_EQ (panel().statusBar->getY(), 924);
    EXPECT_EQ (panel().stripLeft->getText(), "Device unreachable");

    // One more from a thread, then the editor closes before it is handled.
    std::thread late ([this] { state().setProperty (QRV::DUAL_MONO, false, nullptr); });
    late.join();
    editor.reset();
    QrvTest::pumpMessages (50);
}

TEST_F (VLMEditorStatus, AfterAStateReplacementTheEditorFollowsTheNewTree)
{
    markStreaming (state());
    openEditor();
    processor.getValueTreeState().replaceState (state().createCopy());
    state().setProperty (QRV::DEVICE_IP, "127.0.0.1", nullptr);
    EXPECT_EQ (panel().deviceIpValue.toString(), "127.0.0.1");

    // The unit overrides its Attack knob: the lamp of the new tree's node lights.
    auto node = state().getChildWithProperty ("id", "0");
    ASSERT_TRUE (node.isValid());
    juce::ValueTree overrideFlag (QRV::MANUAL_OVERRIDE);
    node.appendChild (overrideFlag, nullptr);
    overrideFlag.setProperty (QRV::MANUAL_OVERRIDE, true, nullptr);
    EXPECT_TRUE (panel().knobs[0]->led.isVisible());
    EXPECT_FALSE (panel().knobs[0]->slider.isEnabled());

    panel().knobs[0]->slider.onDragStart();
    EXPECT_TRUE ((bool) state()[QRV::MOUSE_DRAG]);
    panel().knobs[0]->slider.onDragEnd();
}

//==============================================================================
TEST_F (VLMEditorMenu, AddressCandidates)
{
    struct Case
    {
        const char* text;
        bool candidate;
    };
    for (const auto& c : { Case { "192.168.1.20", true }, Case { "10.0.1", false }, Case { "...", true },
                           Case { "1.2.3.4.5", true }, Case { "10.0.0.x", false }, Case { "", false },
                           Case { "10 .0.0.1", false } })
        EXPECT_EQ (EditorMenu::isCandidateAddress (c.text), c.candidate) << c.text;
}

TEST_F (VLMEditorMenu, MenuListsItsItemsAndTheUnitsFound)
{
    auto list = state().getOrCreateChildWithName (QRV::DEVICE_IP_LIST, nullptr);
    for (const char* address : { "10.0.0.2", "10.0.0.3" })
    {
        juce::ValueTree entry (QRV::DEVICE_IP);
        entry.setProperty (QRV::DEVICE_IP, address, nullptr);
        list.appendChild (entry, nullptr);
    }
    openEditor();
    auto& p = panel();

    for (bool connected : { false, true })
    {
        state().setProperty (QRV::CONNECTION, connected, nullptr);
        p.showDeviceMenu();
        ASSERT_NE (p.menu.deviceMenu, nullptr);

        juce::StringArray items;
        for (juce::PopupMenu::MenuItemIterator it (*p.menu.deviceMenu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.subMenu != nullptr)
            {
                juce::StringArray units;
                for (juce::PopupMenu::MenuItemIterator unitIt (*item.subMenu); unitIt.next();)
                    units.add (juce::String (unitIt.getItem().itemID) + "=" + unitIt.getItem().text);
                items.add (item.text + "[" + units.joinIntoString (",") + "]");
            }
            else
            {
                items.add (juce::String (item.itemID) + (item.isEnabled ? "" : "(off)") + "=" + item.text);
            }
        }
        EXPECT_EQ (items.joinIntoString ("|"),
                   juce::String ("1=ShowIP|2=Website|3=Check for available Updates|Change Device[7=10.0.0.2,8=10.0.0.3]|102")
                       + (connected ? "" : "(off)")
                       + "=Identify Device|101=Switch to Blue Device|4=Settings|5=About Us|6=Set IP Manually|100=Rescan Devices");
        juce::PopupMenu::dismissAllActiveMenus();
        QrvTest::pumpMessages (50);
    }
}

TEST_F (VLMEditorMenu, MessagesAreOneAtATime)
{
    state().setProperty (QRV::DEVICE_IP, "10.0.0.2", nullptr);
    openEditor();
    auto& p = panel();

    p.handleMenuResult (EditorMenu::showIpItem);
    ASSERT_NE (p.infoWindow.getComponent(), nullptr);
    EXPECT_EQ (p.infoWindow->getName(), "IP Address");
    auto* shown = p.infoWindow.getComponent();

    // An invalid address while a message is open waits for it to close;
    // typed again meanwhile, it is still the one message.
    p.applyManualIp ("not an address");
    EXPECT_EQ (p.infoWindow.getComponent(), shown);
    p.applyManualIp ("not an address");
    EXPECT_EQ (p.infoWindow.getComponent(), shown);
    EXPECT_EQ (p.notices.getNumWaiting(), 1);
    delete shown;

    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return p.infoWindow.getComponent() != nullptr; }, 3000));
    EXPECT_EQ (p.infoWindow->getName(), "Invalid IP");
    auto* invalid = p.infoWindow.getComponent();
    // Again while it is open: the same message stays as it is.
    p.applyManualIp ("not an address");
    EXPECT_EQ (p.infoWindow.getComponent(), invalid);
    EXPECT_EQ (p.notices.getNumWaiting(), 0);
    delete invalid;

    // The current address typed again does nothing.
    p.applyManualIp ("10.0.0.2");
    EXPECT_EQ (p.infoWindow.getComponent(), nullptr);

    p.handleMenuResult (EditorMenu::aboutItem);
    ASSERT_NE (p.menu.aboutWindow.getComponent(), nullptr);
    auto* about = p.menu.aboutWindow.getComponent();
    p.handleMenuResult (EditorMenu::aboutItem);
    EXPECT_EQ (p.menu.aboutWindow.getComponent(), about);
    EXPECT_TRUE (about->isAlwaysOnTop());
    delete about;

    p.handleMenuResult (EditorMenu::settingsItem);
    EXPECT_TRUE (p.settingsWindow->isVisible());
    EXPECT_TRUE (p.settingsWindow->isAlwaysOnTop());

    // Unknown IDs and a dismissed menu do nothing.
    p.handleMenuResult (0);
    p.handleMenuResult (99);
    EXPECT_EQ (p.infoWindow.getComponent(), nullptr);
}

TEST_F (VLMEditorMenu, StyleSwitchChangesTheArtworkAtOnce)
{
    openEditor();
    auto& p = panel();
    ASSERT_TRUE (p.isGreenStyle());
    const auto* green = p.imageManager->getBackgroundForStyle (true);
    const auto* blue = p.imageManager->getBackgroundForStyle (false);
    ASSERT_NE (green, nullptr);
    ASSERT_NE (blue, nullptr);
    EXPECT_EQ (p.background->image->getWidth(), green->getWidth());

    p.handleMenuResult (EditorMenu::switchStyleItem);
    EXPECT_FALSE (p.isGreenStyle());
    EXPECT_EQ (p.background->image->getWidth(), blue->getWidth());

    p.handleMenuResult (EditorMenu::switchStyleItem);
    EXPECT_TRUE (p.isGreenStyle());
    EXPECT_EQ (p.background->image->getWidth(), green->getWidth());
}

// Channel two's copy is drawn from the style's lower picture while the panel
// is in dual mono, through style switches and dual-mono changes; a single
// copy holds none.
TEST_F (VLMEditorMenu, DualMonoLowerCopyFollowsTheStyle)
{
    const auto lowerIs = [this] (bool green) {
        const auto* expected = panel().imageManager->getLowerBackgroundForStyle (green);
        const auto& held = panel().background->lowerImage;
        return expected != nullptr && held != nullptr && held->getPixelData() == expected->getPixelData();
    };

    state().setProperty (QRV::DUAL_MONO, true, nullptr);
    openEditor();
    auto& p = panel();
    ASSERT_TRUE (p.isGreenStyle());
    EXPECT_TRUE (lowerIs (true));

    p.handleMenuResult (EditorMenu::switchStyleItem);
    EXPECT_TRUE (lowerIs (false));
    EXPECT_EQ (p.background->image->getPixelData(), p.imageManager->getBackgroundForStyle (false)->getPixelData());

    state().setProperty (QRV::DUAL_MONO, false, nullptr);
    EXPECT_EQ (p.background->lowerImage, nullptr);
    p.handleMenuResult (EditorMenu::switchStyleItem);
    EXPECT_EQ (p.background->lowerImage, nullptr);

    state().setProperty (QRV::DUAL_MONO, true, nullptr);
    EXPECT_TRUE (lowerIs (true));
}

TEST_F (VLMEditorMenu, ChoosingAUnitFromTheList)
{
    auto list = state().getOrCreateChildWithName (QRV::DEVICE_IP_LIST, nullptr);
    for (const auto& [address, serial] : { std::pair { "10.0.0.2", "OTHER" }, std::pair { "127.0.0.9", "THIRD" } })
    {
        juce::ValueTree entry (QRV::DEVICE_IP);
        entry.setProperty (QRV::DEVICE_IP, address, nullptr);
        entry.setProperty (QRV::SERIAL, serial, nullptr);
        list.appendChild (entry, nullptr);
    }
    state().setProperty (QRV::DEVICE_IP, "10.0.0.2", nullptr);
    state().setProperty (QRV::SERIAL, "MINE", nullptr);
    openEditor();
    auto& p = panel();
    auto* panelBefore = p.presetPanel.get();
    // The menu as the user opens it; its items are chosen below.
    p.showDeviceMenu();
    juce::PopupMenu::dismissAllActiveMenus();

    // The unit already connected: nothing at all.
    p.handleMenuResult (EditorMenu::firstDeviceItemId);
    EXPECT_EQ (state()[QRV::SERIAL].toString(), "MINE");
    EXPECT_EQ (p.presetPanel.get(), panelBefore);
    // Past the list's end: nothing.
    p.handleMenuResult (EditorMenu::firstDeviceItemId + 2);
    EXPECT_EQ (state()[QRV::SERIAL].toString(), "MINE");

    // Another unit: its serial becomes the remembered one; it doesn't answer.
    p.handleMenuResult (EditorMenu::firstDeviceItemId + 1);
    EXPECT_EQ (state()[QRV::SERIAL].toString(), "THIRD");
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return p.infoWindow.getComponent() != nullptr; }, 20000));
    EXPECT_EQ (p.infoWindow->getName(), "No device");
    EXPECT_NE (p.presetPanel.get(), panelBefore);
    delete p.infoWindow.getComponent();
}

TEST_F (VLMEditorMenu, AnUnansweredAddressIsTriedSixTimesWithoutHoldingTheMessageLoop)
{
    // Nothing listens at this loopback address inside the test namespace.
    openEditor();
    auto& p = panel();
    int ticks = 0;
    juce::Timer::callAfterDelay (700, [&ticks] { ++ticks; });

    p.applyManualIp ("127.0.0.9");
    // The attempts are spread over the message loop, not run in one call.
    EXPECT_EQ (p.infoWindow.getComponent(), nullptr);
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return p.infoWindow.getComponent() != nullptr; }, 20000));
    EXPECT_EQ (p.infoWindow->getName(), "No device");
    EXPECT_EQ (ticks, 1);
    EXPECT_TRUE (state()[QRV::DEVICE_IP].toString().isEmpty());
    delete p.infoWindow.getComponent();
}

TEST_F (VLMEditorMenu, ANewChoiceEndsThePendingRetries)
{
    openEditor();
    auto& p = panel();
    p.applyManualIp ("127.0.0.9");
    ASSERT_TRUE (state()[QRV::DEVICE_IP].toString().isEmpty());
    QrvTest::pumpMessages (200); // its first probe is refused at once

    // Chosen while the first address waits for its next attempt: this one
    // answers, once its probe (on the processor's pool) is in.
    p.applyManualIp ("127.0.0.1");
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return processor.getConnectedIp().isNotEmpty(); }, 5000));
    EXPECT_EQ (state()[QRV::DEVICE_IP].toString(), "127.0.0.1");
    EXPECT_EQ (processor.getConnectedIp(), "127.0.0.1");

    // The first address's remaining attempts would have unbound it.
    QrvTest::pumpMessages (VLMEditor::connectAttempts * VLMEditor::connectRetryDelayMs + 500);
    EXPECT_EQ (state()[QRV::DEVICE_IP].toString(), "127.0.0.1");
    EXPECT_EQ (p.infoWindow.getComponent(), nullptr);
}

// One at a time, each in its turn; all of them, open or waiting, go with the
// editor.
TEST_F (VLMEditorMenu, WindowsOpenedFromTheMenuCloseWithTheEditor)
{
    state().setProperty (QRV::CONNECTION, true, nullptr);
    openEditor();
    auto& p = panel();
    p.handleMenuResult (EditorMenu::aboutItem);
    p.handleMenuResult (EditorMenu::showIpItem);
    p.handleMenuResult (EditorMenu::identifyItem);
    p.handleMenuResult (EditorMenu::identifyItem);
    p.handleMenuResult (EditorMenu::setIpItem);
    QrvTest::pumpMessages (50);

    juce::Component::SafePointer<juce::Component> about (p.menu.aboutWindow.getComponent());
    ASSERT_NE (about.getComponent(), nullptr);
    EXPECT_EQ (p.notices.getOpen(), about.getComponent());
    EXPECT_EQ (p.notices.getNumWaiting(), 4);
    EXPECT_EQ (p.infoWindow.getComponent(), nullptr);
    EXPECT_EQ (p.menu.addressDialog.getComponent(), nullptr);
    EXPECT_EQ (p.menu.identifyQuestions.size(), 0);

    // Closed, each makes way for the next: the address, the two questions.
    dynamic_cast<juce::DocumentWindow*> (about.getComponent())->closeButtonPressed();
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return p.infoWindow.getComponent() != nullptr; }, 3000));
    EXPECT_EQ (p.infoWindow->getName(), "IP Address");
    p.infoWindow->closeButtonPressed();
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return p.menu.identifyQuestions.size() == 1; }, 3000));
    juce::Component::SafePointer<juce::Component> question (p.menu.identifyQuestions[0].getComponent());
    ASSERT_NE (question.getComponent(), nullptr);
    EXPECT_EQ (p.notices.getOpen(), question.getComponent());
    EXPECT_EQ (p.notices.getNumWaiting(), 2);

    editor.reset();
    QrvTest::pumpMessages (50);
    EXPECT_EQ (question.getComponent(), nullptr);
    QrvTest::movePointerTo ({ 5, 5 });
    for (const auto* title : { "About Us", "IP Address", "Identify Device", "Set IP Address" })
        EXPECT_TRUE (QrvTest::pumpUntil ([&] { return QrvTest::countViewableWindowsTitled (title) == 0; }, 3000))
            << title;
}

//==============================================================================
TEST_F (WrappedEditorScale, FirstOpeningIsDesignSizeAndStoresScaleOne)
{
    openEditor();
    EXPECT_EQ (editor->getWidth(), 1678);
    EXPECT_EQ (editor->getHeight(), 527);
    editor.reset();

    const auto xml = juce::XmlDocument::parse (EditorSettings::commonFile());
    ASSERT_NE (xml, nullptr);
    const auto* value = xml->getChildByAttribute ("name", "scaleFactor");
    ASSERT_NE (value, nullptr);
    EXPECT_DOUBLE_EQ (value->getDoubleAttribute ("val"), 1.0);
}

TEST_F (WrappedEditorScale, ReopensAtTheStoredScale)
{
    openEditor();
    editor->setSize (839, 263);
    EXPECT_FLOAT_EQ (editor->getPanel().getTransform().mat00, 0.5f);
    EXPECT_FLOAT_EQ (editor->getPanel().getTransform().mat11, 0.5f);
    EXPECT_EQ (editor->getPanel().getBounds(), juce::Rectangle<int> (0, 0, 1678, 527));
    editor.reset();

    openEditor();
    EXPECT_EQ (editor->getWidth(), 839);

    // Widths that single precision doesn't give back exactly still reopen
    // unchanged (all within the test screen: a wider window is cut to fit).
    for (int width : { 419, 1000, 1237, 1529 })
    {
        editor->setSize (width, 200);
        editor.reset();
        openEditor();
        EXPECT_EQ (editor->getWidth(), width);
    }
}

// A stored scale that isn't a plain decimal number, or that no window could
// have had, is damaged: the window opens at its default size. One just too
// small gives the smallest window.
TEST_F (WrappedEditorScale, DamagedScaleGivesAUsableWindow)
{
    const struct
    {
        const char* stored;
        int width;
    } cases[] = {
        { "-1", 1678 },   { "0", 1678 },     { "nan", 1678 },  { "inf", 1678 },   { "1e300", 1678 },
        { "1e30", 1678 }, { "12abc", 1678 }, { "0.5x", 1678 }, { "0x1p-1", 1678 }, { "8.5", 1678 },
        { "", 1678 },     { "half", 1678 },  { "0.01", 419 },  { " 0.5 ", 839 },  { "5e-1", 839 },
    };
    for (const auto& c : cases)
    {
        {
            EditorSettings settings;
            settings.getSettings().setValue ("scaleFactor", c.stored);
        }
        openEditor();
        EXPECT_EQ (editor->getWidth(), c.width) << '"' << c.stored << '"';
        EXPECT_NEAR (editor->getHeight(), c.width * 527.0 / 1678, 1.0) << '"' << c.stored << '"';
        editor.reset();
    }
}

TEST_F (WrappedEditorScale, DamagedSettingsFileIsKeptAsideAndToldOnce)
{
    // A file that held a half-size window, cut in half as a crash might leave it.
    {
        EditorSettings settings;
        settings.getSettings().setValue ("scaleFactor", 0.5);
    }
    const auto file = EditorSettings::commonFile();
    const auto aside = file.getSiblingFile (file.getFileName() + ".damaged");
    aside.deleteFile();
    juce::MemoryBlock whole;
    ASSERT_TRUE (file.loadFileAsData (whole));
    const juce::MemoryBlock damaged (whole.getData(), whole.getSize() / 2);
    ASSERT_TRUE (file.replaceWithData (damaged.getData(), damaged.getSize()));

    openEditor();
    // The defaults, not the half of a file.
    EXPECT_EQ (editor->getWidth(), 1678);
    ASSERT_TRUE (QrvTest::pumpUntil ([] { return QrvTest::countViewableWindowsTitled ("Settings file damaged") == 1; },
                                     3000));
    ASSERT_EQ (editor->getFileNotices().size(), 1);
    EXPECT_EQ (editor->getFileNotices()[0].message,
               "Velmora.settings could not be read.\nIt is kept beside it as\nVelmora.settings.damaged.\nThe editor "
               "opens at its default size.");
    juce::MemoryBlock kept;
    ASSERT_TRUE (aside.loadFileAsData (kept));
    EXPECT_TRUE (kept == damaged);

    // The window goes with the editor, and the next editor has nothing to tell.
    editor.reset();
    ASSERT_TRUE (QrvTest::pumpUntil ([] { return QrvTest::countViewableWindowsTitled ("Settings file damaged") == 0; },
                                     3000));
    openEditor();
    QrvTest::pumpMessages (200);
    EXPECT_TRUE (editor->getFileNotices().isEmpty());
    EXPECT_EQ (QrvTest::countViewableWindowsTitled ("Settings file damaged"), 0);
    juce::MemoryBlock keptStill;
    EXPECT_TRUE (aside.loadFileAsData (keptStill) && keptStill == damaged);
    editor.reset();
    EXPECT_TRUE (juce::PropertiesFile (file, EditorSettings::storageOptions()).isValidFile());
    aside.deleteFile();
}

TEST_F (WrappedEditorScale, UnsaveableSettingsAreToldWhenTheEditorOpens)
{
    // Neither the all-users folder nor the user's can be made: a plain file
    // stands where each should be.
    QrvTest::TemporaryHome home ("qrv-unsaveable");
    const auto commonBlocker = home.folder.getChildFile ("common");
    ASSERT_TRUE (commonBlocker.replaceWithText ("x"));
    const QrvTest::ScopedCommonAppData common (commonBlocker);
    const auto userBlocker = EditorSettings::userFile().getParentDirectory();
    ASSERT_FALSE (userBlocker.exists());
    ASSERT_TRUE (userBlocker.getParentDirectory().createDirectory() && userBlocker.replaceWithText ("x"));

    for (int opening = 0; opening < 2; ++opening)
    {
        openEditor();
        if (opening == 0)
        {
            ASSERT_TRUE (QrvTest::pumpUntil (
                [] { return QrvTest::countViewableWindowsTitled ("Settings could not be saved") == 1; }, 3000));
            ASSERT_EQ (editor->getFileNotices().size(), 1);
            EXPECT_EQ (editor->getFileNotices()[0].message,
                       "Velmora.settings could not be written: " + userBlocker.getFullPathName()
                           + " is a file, not a folder.\nThe window size will not be kept.");
        }
        else
        {
            // Told once in a process, not at every opening.
            QrvTest::pumpMessages (200);
            EXPECT_TRUE (editor->getFileNotices().isEmpty());
            EXPECT_EQ (QrvTest::countViewableWindowsTitled ("Settings could not be saved"), 0);
        }
        editor.reset();
        QrvTest::pumpMessages (50);
    }
}

TEST_F (WrappedEditorScale, DualMonoChangesTheHeightAndKeepsTheWidth)
{
    openEditor();
    editor->setSize (1000, 314);
    state().setProperty (QRV::DUAL_MONO, true, nullptr);
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return editor->getHeight() == 574; }, 2000)) << editor->getHeight();
    EXPECT_EQ (editor->getWidth(), 1000);
    ASSERT_NE (editor->getConstrainer(), nullptr);
    EXPECT_DOUBLE_EQ (editor->getConstrainer()->getFixedAspectRatio(), 1678.0 / 964.0);
    EXPECT_EQ (editor->getPanel().getHeight(), 964);

    editor->setSize (1678, 964);
    state().setProperty (QRV::DUAL_MONO, false, nullptr);
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return editor->getHeight() == 527; }, 2000)) << editor->getHeight();
    EXPECT_EQ (editor->getWidth(), 1678);

    // An editor closed before its posted update runs is left alone.
    state().setProperty (QRV::DUAL_MONO, true, nullptr);
    editor.reset();
    QrvTest::pumpMessages (50);
}

//==============================================================================
// The editor in a window of its own, as a host shows it, checked through the
// X server's view of the top-level windows.
namespace
{
class VLMEditorOnScreen : public EditorFixture
{
protected:
    void showEditor()
    {
        openEditor();
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        QrvTest::pumpMessages (200);
    }

    std::set<unsigned long> viewableIds() const
    {
        std::set<unsigned long> ids;
        for (const auto& view : QrvTest::viewableWindowsOfThisProcess())
            ids.insert (view.id);
        return ids;
    }

    LabeledComboBox* meterImageBox()
    {
        auto& settings = panel().deviceSettings->settings;
        return settings.empty() ? nullptr : dynamic_cast<LabeledComboBox*> (settings[0].get());
    }

    // The host bypasses the plug-in: the processor lets go of the unit and
    // DEVICE_IP becomes empty.
    void hostBypass()
    {
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlockBypassed (buffer, midi);
        ASSERT_TRUE (QrvTest::pumpUntil ([&] { return state()[QRV::DEVICE_IP].toString().isEmpty(); }, 2000));
        QrvTest::pumpMessages (200);
    }
};

juce::FileChooserDialogBox* openSaveDialog()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
            return dialog;
    return nullptr;
}

juce::TextEditor* firstTextEditorIn (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* text = dynamic_cast<juce::TextEditor*> (child))
            return text;
        if (auto* found = firstTextEditorIn (*child))
            return found;
    }
    return nullptr;
}
} // namespace

TEST_F (VLMEditorOnScreen, OnlyTheEditorIsMappedUntilSettingsIsChosen)
{
    showEditor();
    const auto editorView = QrvTest::windowViewOf (*editor);
    ASSERT_TRUE (editorView.viewable);
    EXPECT_EQ (viewableIds(), std::set<unsigned long> { editorView.id });
    EXPECT_FALSE (QrvTest::windowViewOf (*panel().settingsWindow).viewable);

    // The X server maps and unmaps in its own time: wait for it, within a bound.
    panel().handleMenuResult (EditorMenu::settingsItem);
    QrvTest::pumpUntil ([] { return QrvTest::countViewableWindowsTitled ("Settings") > 0; }, 2000);
    QrvTest::pumpMessages (200);
    EXPECT_EQ (QrvTest::countViewableWindowsTitled ("Settings"), 1);
    const auto settingsView = QrvTest::windowViewOf (*panel().settingsWindow);
    EXPECT_TRUE (settingsView.viewable);
    EXPECT_EQ (settingsView.bounds.getWidth(), 400);
    EXPECT_EQ (settingsView.bounds.getHeight(), 300);

    // Its close button hides it on the screen too.
    // Called here, not from an X event, the unmap request waits in the
    // client's output queue until JUCE next reads the display: a pointer
    // move, as after a real click, gets it to the server.
    panel().settingsWindow->closeButtonPressed();
    QrvTest::movePointerTo (editor->getScreenBounds().getCentre());
    QrvTest::pumpUntil ([] { return QrvTest::countViewableWindowsTitled ("Settings") == 0; }, 2000);
    EXPECT_EQ (QrvTest::countViewableWindowsTitled ("Settings"), 0);
    EXPECT_EQ (viewableIds(), std::set<unsigned long> { editorView.id });
}

// A click is handled when it is made, though the window system's
// connection was read meanwhile for something else (as JUCE reads it while
// it paints): the pointer rests after it, and no other event comes.
TEST_F (VLMEditorOnScreen, AClickIsHandledThoughTheConnectionWasReadMeanwhile)
{
    showEditor();
    // As while a unit is bound.
    auto& button = *panel().switches[0];
    button.setEnabled (true);
    const auto before = button.getToggleState();
    const auto centre = button.getScreenBounds().getCentre() - editor->getScreenPosition();
    const auto scale = editor->getPeer()->getPlatformScaleFactor();
    QrvTest::clickWindowAt (*editor, (centre.toDouble() * scale).roundToInt());
    QRV::Platform::WindowPlace::readBack (editor->getPeer()->getNativeHandle());

    EXPECT_TRUE (QrvTest::pumpUntil ([&] { return button.getToggleState() != before; }, 1000));
}

namespace
{
// A window the user can have open beside the editor: what opens it and the
// title the window system shows.
class VLMEditorWindowPairs;

struct EditorWindow
{
    const char* title;
    std::function<void (VLMEditorWindowPairs&)> open;
};

void heartbeatLost (juce::ValueTree& state)
{
    state.setProperty (QRV::UDP_CONNECTION_REASON, "Heartbeat timeout", nullptr);
    state.setProperty (QRV::UDP_CONNECTED, false, nullptr);
}

struct WindowPair
{
    const char* name;
    EditorWindow first, second;
    // Asked for while the second waits: each waits its own turn after it.
    std::vector<EditorWindow> later = {};
};

void PrintTo (const WindowPair& pair, std::ostream* os) { *os << pair.name; }

class VLMEditorWindowPairs : public VLMEditorOnScreen, public ::testing::WithParamInterface<WindowPair>
{
public:
    void openWindow (const EditorWindow& window) { window.open (*this); }
    void pick (int item) { panel().handleMenuResult (item); }
    void addSettingsNotice()
    {
        Service::SettingsFileCheck::Notice notice;
        notice.title = "Settings could not be saved";
        notice.message = "The window size will not be kept.";
        notice.line = "settings notice of the window pairs";
        editor->addNotice (notice);
    }
    void loseTheUnit() { heartbeatLost (state()); }
};

EditorWindow connectionLost() { return { "Connection lost", [] (VLMEditorWindowPairs& f) { f.loseTheUnit(); } }; }
EditorWindow menuWindow (const char* title, int item)
{
    return { title, [item] (VLMEditorWindowPairs& f) { f.pick (item); } };
}
EditorWindow settingsNotice()
{
    return { "Settings could not be saved", [] (VLMEditorWindowPairs& f) { f.addSettingsNotice(); } };
}

// Closes the window the user has up, as its close button (or Escape) does.
void closeWindowTitled (VLMEditor& panel, const juce::String& title)
{
    auto* open = panel.notices.getOpen();
    ASSERT_NE (open, nullptr) << title;
    ASSERT_EQ (open->getName(), title);
    if (auto* dialog = dynamic_cast<juce::AlertWindow*> (open))
        dialog->exitModalState (0);
    else if (auto* window = dynamic_cast<juce::DocumentWindow*> (open))
        window->closeButtonPressed();
}
} // namespace

// Two windows the user can come to have at once (or more, asked for while
// one waits): as the window system shows them, each waits until the one
// before it is closed, then opens; no two are ever up together.
TEST_P (VLMEditorWindowPairs, TheSecondOpensWhenTheFirstIsClosed)
{
    const auto& pair = GetParam();
    markStreaming (state());
    state().setProperty (QRV::UDP_CONNECTION_REASON, "Receiving data", nullptr);
    showEditor();
    auto onScreen = [] (const char* title) { return QrvTest::countViewableWindowsTitled (title); };
    auto open = [this] { return panel().notices.getOpen(); };

    // Under wine a window is gone only after the display's wait for a
    // window manager (2 s with none, for each of its windows).
    constexpr int turnMs = 30000;
    // The editor's start is over, as when the user works with it: notices
    // no longer wait behind what the user asks for.
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return ! panel().notices.isHeld(); }, turnMs));
    openWindow (pair.first);
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return onScreen (pair.first.title) == 1; }, turnMs));
    std::vector<EditorWindow> turns { pair.second };
    turns.insert (turns.end(), pair.later.begin(), pair.later.end());
    for (const auto& window : turns)
        openWindow (window);
    QrvTest::pumpMessages (500);
    EXPECT_EQ (onScreen (pair.first.title), 1);
    for (const auto& window : turns)
        if (juce::String (pair.first.title) != window.title)
            EXPECT_EQ (onScreen (window.title), 0) << window.title;
    EXPECT_EQ (panel().notices.getNumWaiting(), (int) turns.size());

    const auto* previous = pair.first.title;
    for (const auto& next : turns)
    {
        closeWindowTitled (panel(), previous);
        QrvTest::movePointerTo (editor->getScreenBounds().getCentre());
        ASSERT_TRUE (QrvTest::pumpUntil (
            [&] { return open() != nullptr && open()->getName() == next.title && onScreen (next.title) == 1; }, turnMs))
            << "open: " << (open() != nullptr ? open()->getName() : "none")
            << ", waiting: " << panel().notices.getNumWaiting() << ", on screen: " << onScreen (next.title);
        if (juce::String (previous) != next.title)
            EXPECT_TRUE (QrvTest::pumpUntil ([&] { return onScreen (previous) == 0; }, turnMs)) << previous;
        previous = next.title;
    }
    EXPECT_EQ (panel().notices.getNumWaiting(), 0);

    closeWindowTitled (panel(), previous);
    QrvTest::movePointerTo (editor->getScreenBounds().getCentre());
    EXPECT_TRUE (QrvTest::pumpUntil ([&] { return onScreen (previous) == 0; }, turnMs));
}

INSTANTIATE_TEST_SUITE_P (
    Pairs, VLMEditorWindowPairs,
    ::testing::Values (
        WindowPair { "ConnectionLostThenAbout", connectionLost(), menuWindow ("About Us", EditorMenu::aboutItem) },
        WindowPair { "AboutThenConnectionLost", menuWindow ("About Us", EditorMenu::aboutItem), connectionLost() },
        WindowPair { "ConnectionLostThenShowIp", connectionLost(), menuWindow ("IP Address", EditorMenu::showIpItem) },
        // What the user asks for while a notice waits waits behind it.
        WindowPair { "AboutThenConnectionLostThenShowIp", menuWindow ("About Us", EditorMenu::aboutItem),
                     connectionLost(), { menuWindow ("IP Address", EditorMenu::showIpItem) } },
        WindowPair { "SettingsThenConnectionLostThenShowIp", menuWindow ("Settings", EditorMenu::settingsItem),
                     connectionLost(), { menuWindow ("IP Address", EditorMenu::showIpItem) } },
        WindowPair { "ShowIpThenIdentify", menuWindow ("IP Address", EditorMenu::showIpItem),
                     menuWindow ("Identify Device", EditorMenu::identifyItem) },
        WindowPair { "SettingsThenConnectionLost", menuWindow ("Settings", EditorMenu::settingsItem), connectionLost() },
        WindowPair { "IdentifyThenSettings", menuWindow ("Identify Device", EditorMenu::identifyItem),
                     menuWindow ("Settings", EditorMenu::settingsItem) },
        WindowPair { "IdentifyTwice", menuWindow ("Identify Device", EditorMenu::identifyItem),
                     menuWindow ("Identify Device", EditorMenu::identifyItem) },
        WindowPair { "AddressDialogThenConnectionLost", menuWindow ("Set IP Address", EditorMenu::setIpItem),
                     connectionLost() },
        WindowPair { "ConnectionLostThenAddressDialog", connectionLost(),
                     menuWindow ("Set IP Address", EditorMenu::setIpItem) },
        WindowPair { "SettingsNoticeThenAbout", settingsNotice(), menuWindow ("About Us", EditorMenu::aboutItem) },
        WindowPair { "AboutThenSettingsNotice", menuWindow ("About Us", EditorMenu::aboutItem), settingsNotice() }),
    [] (const auto& row) { return std::string (row.param.name); });

namespace
{
// An item of the device menu clicked after the list changed under the open
// menu: the address it showed, and what the instance has then.
struct ChoiceAfterTheListChanged
{
    const char* name;
    const char* clicked;
    const char* serial;    // SERIAL afterwards
    const char* deviceIp;  // DEVICE_IP afterwards
    const char* connected; // the address the processor took ("" none)
    bool toldNoDevice;
};

void PrintTo (const ChoiceAfterTheListChanged& c, std::ostream* os) { *os << c.name; }

class VLMEditorDeviceMenuAfterTheListChanged : public VLMEditorOnScreen,
                                               public ::testing::WithParamInterface<ChoiceAfterTheListChanged>
{
};
} // namespace

// The menu opens on three units, the instance bound to the middle one; the
// first goes away meanwhile and a search lists the other two. An item leads
// to the unit it showed: the bound one does nothing, the one still listed is
// connected to, the one that went is tried and told.
TEST_P (VLMEditorDeviceMenuAfterTheListChanged, ItemLeadsToTheUnitItShowed)
{
    const auto& c = GetParam();
    // The loopback "unit" answers at 127.0.0.1; nothing listens at the others.
    const QRV::DeviceList::Units shown { { "127.0.0.4", "VM20250004" },
                                         { "127.0.0.3", "VM20250003" },
                                         { "127.0.0.1", "VM20250001" } };
    QRV::DeviceList::rebuild (state(), shown);
    state().setProperty (QRV::DEVICE_IP, "127.0.0.3", nullptr);
    state().setProperty (QRV::SERIAL, "VM20250003", nullptr);
    showEditor();
    auto& p = panel();
    auto* panelBefore = p.presetPanel.get();

    p.showDeviceMenu();
    QRV::DeviceList::rebuild (state(), { shown[1], shown[2] });
    QrvTest::clickDeviceItem (p, c.clicked);

    const auto toldNoDevice = [&] { return p.infoWindow != nullptr && p.infoWindow->getName() == "No device"; };
    if (c.toldNoDevice)
    {
        ASSERT_TRUE (QrvTest::pumpUntil (toldNoDevice, 20000));
    }
    else if (juce::String (c.connected).isNotEmpty())
    {
        ASSERT_TRUE (QrvTest::pumpUntil (
            [&] { return processor.getConnectedIp() == c.connected && p.presetPanel.get() != panelBefore; }, 10000));
    }
    QrvTest::pumpMessages (1000);

    EXPECT_EQ (state()[QRV::SERIAL].toString(), juce::String (c.serial));
    EXPECT_EQ (state()[QRV::DEVICE_IP].toString(), juce::String (c.deviceIp));
    EXPECT_EQ (processor.getConnectedIp(), juce::String (c.connected));
    EXPECT_EQ (toldNoDevice(), c.toldNoDevice);
    const bool chose = c.toldNoDevice || juce::String (c.connected).isNotEmpty();
    EXPECT_EQ (p.presetPanel.get() != panelBefore, chose);
    if (c.toldNoDevice)
    {
        auto* content = dynamic_cast<InfoWindowContent*> (p.infoWindow->getContentComponent());
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (content->getMessage(),
                   "No device responded at " + juce::String (c.clicked) + ".\nStaying on the current device.");
        EXPECT_TRUE (QrvTest::pumpUntil ([] { return QrvTest::countViewableWindowsTitled ("No device") == 1; }, 5000));
        delete p.infoWindow.getComponent();
    }
}

INSTANTIATE_TEST_SUITE_P (
    Items, VLMEditorDeviceMenuAfterTheListChanged,
    ::testing::Values (
        ChoiceAfterTheListChanged { "TheUnitBoundTo", "127.0.0.3", "VM20250003", "127.0.0.3", "", false },
        ChoiceAfterTheListChanged { "AUnitStillListed", "127.0.0.1", "VM20250001", "127.0.0.1", "127.0.0.1", false },
        ChoiceAfterTheListChanged { "TheUnitThatWent", "127.0.0.4", "VM20250004", "", "", true }),
    [] (const auto& row) { return std::string (row.param.name); });

// "Set IP Address" opens with the keyboard focus in its field and the old
// address selected: keys typed on the keyboard replace it, and Return
// connects to the typed address.
TEST_F (VLMEditorOnScreen, AddressDialogTakesTheKeysTypedAndReturnConnects)
{
    state().setProperty (QRV::DEVICE_IP, "10.0.0.2", nullptr);
    showEditor();
    panel().handleMenuResult (EditorMenu::setIpItem);
    juce::Component::SafePointer<juce::AlertWindow> dialog (panel().menu.addressDialog.getComponent());
    ASSERT_NE (dialog.getComponent(), nullptr);
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return QrvTest::countViewableWindowsTitled ("Set IP Address") == 1; }, 5000));
    auto* field = dialog->getTextEditor ("text");
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "10.0.0.2");
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return field->hasKeyboardFocus (false); }, 5000));
    EXPECT_EQ (field->getHighlightedText(), "10.0.0.2");

    // Other test programs share the display, and a window of theirs that
    // opens takes the window system's focus (and, given back, the field
    // selects all its text again): each key is typed while the dialog has
    // the keys, and a key that went elsewhere, or replaced the text, is
    // typed again from where the text was.
    auto dialogHasTheKeys = [&] {
        if (! QrvTest::pumpUntil ([&] { return QrvTest::hasInputFocus (*dialog); }, 1000))
            dialog->toFront (true);
        return QrvTest::pumpUntil ([&] { return QrvTest::hasInputFocus (*dialog); }, 5000);
    };
    const juce::String typed ("127.0.0.1");
    for (int i = 0; i < typed.length(); ++i)
    {
        const auto before = i == 0 ? juce::String ("10.0.0.2") : typed.substring (0, i);
        const auto expected = typed.substring (0, i + 1);
        for (int attempt = 0; attempt < 3 && field->getText() != expected; ++attempt)
        {
            ASSERT_TRUE (dialogHasTheKeys());
            if (attempt > 0)
                field->setText (before, false);
            if (i > 0)
                field->moveCaretToEnd();
            else if (attempt > 0)
                field->selectAll();
            QrvTest::typeKeys (typed.substring (i, i + 1));
            QrvTest::pumpUntil ([&] { return field->getText() == expected; }, 2000);
        }
        ASSERT_EQ (field->getText(), expected);
    }
    ASSERT_NE (dialog.getComponent(), nullptr);
    ASSERT_TRUE (dialogHasTheKeys());

    // Held a moment, as a finger does: the dialog's Return is a shortcut,
    // seen while the key is down.
    QrvTest::pressKey ('\n', true);
    QrvTest::pumpMessages (200);
    QrvTest::pressKey ('\n', false);
    EXPECT_TRUE (QrvTest::pumpUntil ([&] { return dialog == nullptr; }, 3000));
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return processor.getConnectedIp() == "127.0.0.1"; }, 10000))
        << "message: " << (panel().infoWindow != nullptr ? panel().infoWindow->getName() : "none");
    EXPECT_EQ (state()[QRV::DEVICE_IP].toString(), "127.0.0.1");
    EXPECT_EQ (panel().infoWindow.getComponent(), nullptr);
}

TEST_F (VLMEditorOnScreen, SettingsShowTheNameOfTheMeterImageInUse)
{
    // A restored session's meter image.
    PluginProcessor saved;
    setPlain (saved, "6", 9.0f);
    juce::MemoryBlock session;
    saved.getStateInformation (session);
    processor.setStateInformation (session.getData(), (int) session.getSize());

    showEditor();
    panel().handleMenuResult (EditorMenu::settingsItem);
    QrvTest::pumpMessages (200);
    ASSERT_TRUE (QrvTest::windowViewOf (*panel().settingsWindow).viewable);
    auto* box = meterImageBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->comboBox.getText(), "VU Meter 10");

    // A change while the window is open shows at once.
    setPlain (processor, "6", 0.0f);
    QrvTest::pumpMessages (100);
    EXPECT_EQ (box->comboBox.getText(), "VU Meter 1");
}

namespace
{
enum class OpenThing
{
    saveDialog,
    presetList,
    deviceMenu
};

class VLMEditorKeepsWhatIsOpen : public VLMEditorOnScreen, public ::testing::WithParamInterface<OpenThing>
{
};
} // namespace

TEST_P (VLMEditorKeepsWhatIsOpen, WhenTheUnitIsReleased)
{
    markStreaming (state());
    showEditor();
    const auto editorId = QrvTest::windowViewOf (*editor).id;
    auto& presets = panel().presetPanel;

    juce::TextEditor* typedName = nullptr;
    switch (GetParam())
    {
        case OpenThing::saveDialog:
        {
            presets->saveButton.triggerClick();
            QrvTest::pumpMessages (300);
            auto* dialog = openSaveDialog();
            ASSERT_NE (dialog, nullptr);
            typedName = firstTextEditorIn (*dialog);
            ASSERT_NE (typedName, nullptr);
            typedName->setText ("Live take", juce::sendNotification);
            break;
        }
        case OpenThing::presetList:
            presets->presetList.showPopup();
            break;
        case OpenThing::deviceMenu:
            panel().showDeviceMenu();
            break;
    }
    // Shown when a window of its own is up (the settings window doesn't count).
    const auto settingsId = QrvTest::windowViewOf (*panel().settingsWindow).id;
    ASSERT_TRUE (QrvTest::pumpUntil (
        [&] {
            auto ids = viewableIds();
            ids.erase (editorId);
            ids.erase (settingsId);
            return ! ids.empty();
        },
        3000));
    QrvTest::pumpMessages (200);
    const auto before = viewableIds();
    ASSERT_TRUE (before.count (editorId) == 1);

    // A preset added meanwhile is listed after the release all the same.
    processor.getPresetManager().savePreset ("Added");
    hostBypass();

    // The user moves the pointer over what is open (a menu notices then
    // whether the button it hangs from is gone).
    for (const auto& view : QrvTest::viewableWindowsOfThisProcess())
        if (view.id != editorId && view.id != settingsId)
            QrvTest::movePointerTo (view.bounds.getCentre());
    QrvTest::pumpMessages (300);

    EXPECT_EQ (viewableIds(), before);
    EXPECT_TRUE (panel().presetPanel->getPresetNames().contains ("Added"));
    if (typedName != nullptr)
    {
        ASSERT_NE (openSaveDialog(), nullptr);
        EXPECT_EQ (firstTextEditorIn (*openSaveDialog()), typedName);
        EXPECT_EQ (typedName->getText(), "Live take");
    }

    juce::PopupMenu::dismissAllActiveMenus();
    QrvTest::pumpMessages (100);
}

INSTANTIATE_TEST_SUITE_P (Things, VLMEditorKeepsWhatIsOpen,
                          ::testing::Values (OpenThing::saveDialog, OpenThing::presetList, OpenThing::deviceMenu),
                          [] (const auto& row) {
                              switch (row.param)
                              {
                                  case OpenThing::saveDialog: return std::string ("SaveDialog");
                                  case OpenThing::presetList: return std::string ("PresetList");
                                  case OpenThing::deviceMenu: return std::string ("DeviceMenu");
                              }
                              return std::string();
                          });

//==============================================================================
// The editor in a host's window, as JUCE's own plug-in host makes one: a
// document window with its own title bar and border, sized to the editor.
// Its size and place are the X server's (or Windows') view of that window.
namespace
{
class EditorInAHostWindow : public EditorFixture
{
protected:
    void TearDown() override
    {
        hostWindow.reset();
        EditorFixture::TearDown();
    }

    void openInHostWindow()
    {
        openEditor();
        hostWindow = std::make_unique<juce::DocumentWindow> ("Host", juce::Colours::black,
                                                             juce::DocumentWindow::closeButton);
        hostWindow->setContentNonOwned (editor.get(), true);
        hostWindow->setResizable (true, false);
        hostWindow->setTopLeftPosition (0, 0);
        hostWindow->setVisible (true);
        QrvTest::pumpUntil ([&] { return QrvTest::windowViewOf (*hostWindow).viewable; }, 3000);
        QrvTest::pumpMessages (300);
    }

    void closeEditor()
    {
        hostWindow.reset();
        editor.reset();
        QrvTest::pumpMessages (50);
    }

    juce::Rectangle<int> hostOnScreen() const { return QrvTest::windowViewOf (*hostWindow).bounds; }

    static juce::Rectangle<int> workArea()
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    }

    // What the file in use holds, read afresh.
    static double savedScale (const juce::File& file)
    {
        return juce::PropertiesFile (file, EditorSettings::storageOptions()).getDoubleValue ("scaleFactor", -1.0);
    }

    std::unique_ptr<juce::DocumentWindow> hostWindow;
};

// A file that held a half-size window, cut short as a crash leaves it.
void writeCutShortSettings (const juce::File& file)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    const juce::String whole ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"scaleFactor\" "
                              "val=\"0.5\"/>\n</PROPERTIES>\n");
    ASSERT_TRUE (file.replaceWithText (whole.substring (0, whole.length() / 2)));
}

enum class NoticeAtOpening
{
    usersFileCutShort,
    allUsersFileDamaged,
    neitherFileSaveable
};

class EditorNoticeAtOpening : public EditorInAHostWindow, public ::testing::WithParamInterface<NoticeAtOpening>
{
};
} // namespace

// A notice that opens with the editor says it opens at its default size:
// at every opening it does, keeps it while the notice is up, and the scale
// saved is the default one.
TEST_P (EditorNoticeAtOpening, KeepsTheDefaultSizeAtEveryOpening)
{
    openInHostWindow();
    const auto defaultSize = hostOnScreen().withZeroOrigin();
    ASSERT_EQ (editor->getWidth(), 1678);
    ASSERT_TRUE (editor->getFileNotices().isEmpty());
    closeEditor();

    constexpr int openings = 10;
    for (int opening = 0; opening < openings; ++opening)
    {
        SCOPED_TRACE (opening);
        // Each opening in a home and all-users folder of its own: a notice
        // is told once per process for one file.
        QrvTest::TemporaryHome home ("qrv-notice-at-opening-" + juce::String ((int) GetParam()) + "-"
                                     + juce::String (opening));
        const auto commonFolder = home.folder.getChildFile ("common");
        const auto commonBlocker = home.folder.getChildFile ("common-blocked");
        ASSERT_TRUE (commonFolder.createDirectory() && commonBlocker.replaceWithText ("x"));
        const auto commonBlocked = GetParam() != NoticeAtOpening::allUsersFileDamaged;
        const QrvTest::ScopedCommonAppData common (commonBlocked ? commonBlocker : commonFolder);
        juce::File saved;
        juce::String title ("Settings file damaged");
        switch (GetParam())
        {
            case NoticeAtOpening::usersFileCutShort:
                saved = EditorSettings::userFile();
                writeCutShortSettings (saved);
                break;
            case NoticeAtOpening::allUsersFileDamaged:
                saved = EditorSettings::commonFile();
                writeCutShortSettings (saved);
                break;
            case NoticeAtOpening::neitherFileSaveable:
            {
                const auto userBlocker = EditorSettings::userFile().getParentDirectory();
                ASSERT_TRUE (userBlocker.getParentDirectory().createDirectory() && userBlocker.replaceWithText ("x"));
                title = "Settings could not be saved";
                break;
            }
        }

        openInHostWindow();
        ASSERT_TRUE (QrvTest::pumpUntil ([&] { return QrvTest::countViewableWindowsTitled (title) == 1; }, 3000));
        const auto whileUp = hostOnScreen();
        QrvTest::pumpMessages (300);
        EXPECT_EQ (whileUp.withZeroOrigin(), defaultSize) << whileUp.toString();
        EXPECT_EQ (hostOnScreen(), whileUp);
        EXPECT_EQ (editor->getWidth(), 1678);
        EXPECT_EQ (editor->getHeight(), 527);
        closeEditor();
        if (saved != juce::File())
        {
            EXPECT_DOUBLE_EQ (savedScale (saved), 1.0);
        }
        EXPECT_TRUE (QrvTest::pumpUntil ([&] { return QrvTest::countViewableWindowsTitled (title) == 0; }, 3000));
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, EditorNoticeAtOpening,
                          ::testing::Values (NoticeAtOpening::usersFileCutShort, NoticeAtOpening::allUsersFileDamaged,
                                             NoticeAtOpening::neitherFileSaveable),
                          [] (const auto& row) {
                              switch (row.param)
                              {
                                  case NoticeAtOpening::usersFileCutShort: return std::string ("UsersFileCutShort");
                                  case NoticeAtOpening::allUsersFileDamaged: return std::string ("AllUsersFileDamaged");
                                  case NoticeAtOpening::neitherFileSaveable: return std::string ("NeitherFileSaveable");
                              }
                              return std::string();
                          });

// A scale saved on a larger screen (or edited): the whole host window opens
// at the largest size the work area holds, the file keeps the saved scale
// while the window is cut, and a size the user gives is saved.
TEST_F (EditorInAHostWindow, ScaleTooLargeForTheScreenOpensTheLargestWindowThatFits)
{
    {
        EditorSettings settings;
        settings.getSettings().setValue ("scaleFactor", 8.0);
    }
    const auto area = workArea();
    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE (opening);
        openInHostWindow();
        const auto seen = hostOnScreen();
        EXPECT_LE (seen.getWidth(), area.getWidth()) << seen.toString();
        EXPECT_LE (seen.getHeight(), area.getHeight()) << seen.toString();
        // The largest: one side of the window as long as the work area's.
        EXPECT_TRUE (seen.getWidth() == area.getWidth() || seen.getHeight() == area.getHeight()) << seen.toString();
        EXPECT_EQ (editor->getHeight(), editor->getWidth() * 527 / 1678);
        EXPECT_FLOAT_EQ (editor->getPanel().getTransform().mat00, (float) editor->getWidth() / 1678.0f);
        closeEditor();
        EXPECT_DOUBLE_EQ (savedScale (EditorSettings::commonFile()), 8.0);
    }

    // The user makes the window smaller: that is the user's scale now.
    openInHostWindow();
    editor->setSize (1000, 314);
    QrvTest::pumpMessages (100);
    closeEditor();
    EXPECT_NEAR (savedScale (EditorSettings::commonFile()), 1000.0 / 1678.0, 1e-4);
    openInHostWindow();
    EXPECT_EQ (editor->getWidth(), 1000);
}

// A scale that fits is used as it stands, whatever the window around it.
TEST_F (EditorInAHostWindow, ScaleThatFitsIsKept)
{
    {
        EditorSettings settings;
        settings.getSettings().setValue ("scaleFactor", 0.75);
    }
    openInHostWindow();
    EXPECT_EQ (editor->getWidth(), juce::roundToInt (1678 * 0.75));
    EXPECT_EQ (hostOnScreen().getWidth(), hostWindow->getWidth());
    closeEditor();
    EXPECT_NEAR (savedScale (EditorSettings::commonFile()), 0.75, 1e-3);
}
