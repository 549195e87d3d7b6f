// One instance keeping one unit, end to end: the unit is a simulated one on a
// far host joined by a veth pair (TestNetwork), found by broadcast on the
// default ports, streaming to the instance through the hub.
#include <gtest/gtest.h>

#include "SimulatedUnitControl.h"
#include "support/PropertyHistory.h"
#include "support/FarUnit.h"
#include "support/TestNetwork.h"
#include "base/Identifiers.h"
#include "core/IdentifyBypassHold.h"
#include "core/InstanceRegistry.h"
#include "core/SessionState.h"
#include "processor/PluginProcessor.h"
#include "support/PluginProcessorTestAccess.h"
#include "gui/InfoWindowContent.h"
#include "gui/LabeledComboBox.h"
#include "gui/WrappedVLMEditor.h"
#include "link/UDPReceiver.h"
#include "support/MessageLoop.h"
#include "support/WindowView.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using QRV::PluginProcessor;
using QrvTest::pumpMessages;
using QrvTest::pumpUntil;

namespace
{
const std::string nearCidr = "10.201.1.1/24";
const juce::String unitAddress = "10.201.1.2";
const juce::String serialA = "VM20250001";

// A search takes a broadcast exchange (1.5 s) plus HTTP probes; the timer
// starts one at most every 5 s.
constexpr int adoptionTimeoutMs = 15000;
constexpr int streamTimeoutMs = 5000;
// A stored address that no longer answers costs a search up to three 5 s
// probes and the HTTP client's connect time-out before it broadcasts.
constexpr int movedAdoptionTimeoutMs = 45000;

class KeepingTheUnit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE (QrvTest::startStreamingFarUnit (network, nearCidr, unitAddress.toStdString(),
                                                                 serialA.toStdString(), unit));
        ASSERT_TRUE (settingsFolder.createDirectory());
    }

    void TearDown() override { settingsFolder.deleteRecursively(); }

    // The settings file goes to a folder of the test's own.
    std::unique_ptr<PluginProcessor> makeProcessor()
    {
        auto processor = std::make_unique<PluginProcessor>();
        processor->getValueTreeState().state.setProperty (QRV::APPDATA_PATH, settingsFolder.getFullPathName(), nullptr);
        return processor;
    }

    static void openEditorOnce (PluginProcessor& processor)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        ASSERT_NE (editor, nullptr);
    }

    static bool isBoundTo (PluginProcessor& processor, const juce::String& address)
    {
        const auto& state = processor.getValueTreeState().state;
        return (bool) state[QRV::CONNECTION] && state[QRV::DEVICE_IP].toString() == address;
    }

    // The whole outcome of an adoption, not just the first properties a
    // search writes on its way.
    static bool isAdopted (PluginProcessor& processor)
    {
        const auto& state = processor.getValueTreeState().state;
        return isBoundTo (processor, unitAddress) && (int) state[QRV::DEVICE_PORT] >= 1
               && ! (bool) state[QRV::DEVICE_FINDER_SEARCHING];
    }

    static bool waitForAdoption (PluginProcessor& processor)
    {
        return pumpUntil ([&] { return isAdopted (processor); }, adoptionTimeoutMs);
    }

    static bool isReceiving (PluginProcessor& processor)
    {
        const auto& state = processor.getValueTreeState().state;
        return (bool) state[QRV::UDP_CONNECTED]
               && state[QRV::UDP_CONNECTION_REASON].toString() == QRV::UDPReceiver::reasonReceiving;
    }

    // Receiving, and past the start-up report: changes are sent from now on.
    static bool waitUntilFollowing (PluginProcessor& processor)
    {
        return pumpUntil ([&] { return isReceiving (processor) && ! (bool) processor.getValueTreeState().state[QRV::PLUGIN_INIT]; },
                          streamTimeoutMs);
    }

    static float plainValue (PluginProcessor& processor, const char* id)
    {
        const auto* value = processor.getValueTreeState().getRawParameterValue (id);
        return value != nullptr ? value->load() : std::numeric_limits<float>::quiet_NaN();
    }

    static void setPlain (PluginProcessor& processor, const char* id, float value)
    {
        auto* parameter = processor.getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    int unitKnob (int number) { return unit->knob (number); }

    bool waitForUnitKnob (int number, int value)
    {
        return pumpUntil ([&] { return unitKnob (number) == value; }, streamTimeoutMs);
    }

    // The values that each of the unit's "/knob?" requests gave control
    // `number`, in the order received; a batch ("/knob?0/77/2/64") gives one.
    std::vector<std::string> knobValuesSent (int number) { return knobValuesSent (*unit, number); }

    static std::vector<std::string> knobValuesSent (SimUnit::SimulatedUnitControl& of, int number)
    {
        std::vector<std::string> values;
        for (const auto& record : of.records ("http"))
        {
            const auto start = record.bytes.find ("/knob?");
            const auto end = record.bytes.find (' ', start == std::string::npos ? 0 : start);
            if (start == std::string::npos || end == std::string::npos)
                continue;
            std::istringstream fields (record.bytes.substr (start + 6, end - start - 6));
            for (std::string n, v; std::getline (fields, n, '/') && std::getline (fields, v, '/');)
                if (n == std::to_string (number))
                {
                    values.push_back (v);
                    break;
                }
        }
        return values;
    }

    // The unit's HTTP requests that set control `number` to `value`.
    int knobRequests (int number, int value)
    {
        const auto values = knobValuesSent (number);
        return (int) std::count (values.begin(), values.end(), std::to_string (value));
    }

    int knobRequests (int number) { return (int) knobValuesSent (number).size(); }

    // A hand turning control `number` on the unit, from `from` to `to` in
    // steps of 1 every turnStepMs; the instance's message loop runs meanwhile.
    static constexpr int turnStepMs = 20;

    bool startTurn (int number, int from, int to)
    {
        return unit->ok ("turn " + std::to_string (number) + " " + std::to_string (from) + " " + std::to_string (to) + " "
                         + std::to_string (turnStepMs));
    }

    bool waitForTurnEnd (int from, int to)
    {
        return pumpUntil ([&] { return unit->command ("status").find (" turning=0") != std::string::npos; },
                          (std::abs (to - from) + 1) * turnStepMs + streamTimeoutMs);
    }

    bool turnOnTheUnit (int number, int from, int to) { return startTurn (number, from, to) && waitForTurnEnd (from, to); }

    // The editor's knob of parameter `id`.
    static juce::Slider* editorKnob (WrappedVLMEditor& editor, PluginProcessor& processor, const juce::String& id)
    {
        const auto& rows = processor.getKnobLayout();
        auto& knobs = editor.getPanel().knobs;
        for (int i = 0; i < rows.size() && i < knobs.size(); ++i)
            if (rows[i]->parameterId.getParamID() == id)
                return &knobs[i]->slider;
        return nullptr;
    }

    // A mouse drag on an editor knob, upwards by `pixels` in 5-pixel moves,
    // each followed by `pauseMs` of the message loop.
    static void dragKnob (juce::Slider& slider, int pixels, int pauseMs)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::Point<float> centre (slider.getWidth() / 2.0f, slider.getHeight() / 2.0f);
        const auto event = [&] (juce::Point<float> at, bool dragged) {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent (source, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                                     0.0f, 0.0f, 0.0f, &slider, &slider, now, centre, now, 1, dragged);
        };
        slider.mouseDown (event (centre, false));
        auto at = centre;
        for (int moved = 0; moved < pixels; moved += 5)
        {
            at = at.translated (0.0f, -5.0f);
            slider.mouseDrag (event (at, true));
            pumpMessages (pauseMs);
        }
        slider.mouseUp (event (at, true));
    }

    // A session saved by an instance that kept the unit, with control
    // `number` set to `value` and sent.
    void saveSession (int number, int value, juce::MemoryBlock& session)
    {
        auto saving = makeProcessor();
        openEditorOnce (*saving);
        ASSERT_TRUE (waitForAdoption (*saving));
        ASSERT_TRUE (waitUntilFollowing (*saving));
        setPlain (*saving, juce::String (number).toRawUTF8(), (float) value);
        ASSERT_TRUE (waitForUnitKnob (number, value));
        saving->getStateInformation (session);
    }

    static void hostBlock (PluginProcessor& processor, bool bypassed)
    {
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        if (bypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
    }

    QrvTest::TestNetwork network;
    std::unique_ptr<SimUnit::SimulatedUnitControl> unit;
    const juce::File settingsFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                          .getChildFile ("qrv-keeping-" + juce::String (::getpid()));
};
} // namespace

TEST_F (KeepingTheUnit, FreshInstanceFindsAdoptsAndFollowsTheUnit)
{
    auto processor = makeProcessor();
    openEditorOnce (*processor);

    ASSERT_TRUE (waitForAdoption (*processor));
    const auto& state = processor->getValueTreeState().state;
    EXPECT_EQ (state[QRV::SERIAL].toString(), serialA);
    EXPECT_EQ ((int) state[QRV::DEVICE_PORT], unit->dataPort());
    EXPECT_FALSE ((bool) state[QRV::DEVICE_FINDER_SEARCHING]);

    ASSERT_TRUE (waitUntilFollowing (*processor));

    // The unit's own knob moves the parameter.
    ASSERT_TRUE (unit->ok ("set 0 77"));
    EXPECT_TRUE (pumpUntil ([&] { return plainValue (*processor, "0") == 77.0f; }, streamTimeoutMs))
        << plainValue (*processor, "0");

    // A parameter change reaches the unit.
    ASSERT_TRUE (unit->clearRecords());
    setPlain (*processor, "2", 64.0f);
    EXPECT_TRUE (waitForUnitKnob (2, 64)) << unitKnob (2);
    EXPECT_EQ (knobRequests (2, 64), 1) << [&] {
        std::string all;
        for (const auto& record : unit->records ("http"))
            all += record.bytes.substr (0, record.bytes.find ("\r\n")) + "\n";
        return all;
    }();
}

// This and the Dual Mono case below also run as a host sees them, over every
// format (tests/hosts/PluginKeepsTheUnitTest.cpp); here they look at what no
// host sees: the state tree's binding and the processor's own Dual Mono flag.
TEST_F (KeepingTheUnit, HostBypassReleasesTheUnitAndItsEndReconnects)
{
    auto processor = makeProcessor();
    openEditorOnce (*processor);
    ASSERT_TRUE (waitForAdoption (*processor));

    const auto& state = processor->getValueTreeState().state;
    hostBlock (*processor, true);
    ASSERT_TRUE (pumpUntil ([&] { return state[QRV::DEVICE_IP].toString().isEmpty(); }, streamTimeoutMs));
    EXPECT_FALSE ((bool) state[QRV::CONNECTION]);

    // Released stays released while the host bypasses: the timer must not bind it again.
    pumpMessages (1500);
    EXPECT_TRUE (state[QRV::DEVICE_IP].toString().isEmpty());
    EXPECT_FALSE ((bool) state[QRV::CONNECTION]);

    hostBlock (*processor, false);
    ASSERT_TRUE (waitForAdoption (*processor));
    EXPECT_EQ (state[QRV::SERIAL].toString(), serialA);
    EXPECT_TRUE (pumpUntil ([&] { return isReceiving (*processor); }, streamTimeoutMs));
}

// The unit streams all the while and answers slowly: a report still carrying
// channel two's old values, arriving between the copy and the unit's taking
// it, must not undo the copy, on the unit or in the parameters.
TEST_F (KeepingTheUnit, DualMonoOnCopiesChannelOneWhileTheUnitStreamsAndAnswersSlowly)
{
    static constexpr std::pair<int, int> links[] { { 0, 15 }, { 1, 16 }, { 2, 17 }, { 3, 18 },
                                                   { 8, 19 }, { 11, 20 }, { 12, 21 } };
    const auto plain = [&] (PluginProcessor& processor, int number) {
        return plainValue (processor, juce::String (number).toRawUTF8());
    };

    auto processor = makeProcessor();
    openEditorOnce (*processor);
    ASSERT_TRUE (waitForAdoption (*processor));
    ASSERT_TRUE (waitUntilFollowing (*processor));
    ASSERT_TRUE (unit->ok ("delay 150"));

    for (int attempt = 0; attempt < 4; ++attempt)
    {
        SCOPED_TRACE ("attempt " + std::to_string (attempt));
        for (const auto& [one, two] : links)
        {
            ASSERT_TRUE (unit->ok ("set " + std::to_string (one) + " " + std::to_string (200 - 7 * attempt - one)));
            ASSERT_TRUE (unit->ok ("set " + std::to_string (two) + " " + std::to_string (10 + 3 * attempt + one)));
        }
        ASSERT_TRUE (pumpUntil ([&] {
            for (const auto& [one, two] : links)
                if (plain (*processor, one) != float (200 - 7 * attempt - one) || plain (*processor, two) != float (10 + 3 * attempt + one))
                    return false;
            return true;
        }, streamTimeoutMs));

        setPlain (*processor, "22", 1.0f);
        const auto copied = [&] {
            const auto knobs = unit->knobs();
            if (knobs[22] != 1)
                return false;
            for (const auto& [one, two] : links)
                if (knobs[(size_t) two] != knobs[(size_t) one] || plain (*processor, two) != plain (*processor, one))
                    return false;
            return true;
        };
        EXPECT_TRUE (pumpUntil (copied, streamTimeoutMs));
        pumpMessages (1000);
        EXPECT_TRUE (copied());
        EXPECT_TRUE (QrvTest::internalsOf (*processor).dualMono().load());

        setPlain (*processor, "22", 0.0f);
        ASSERT_TRUE (pumpUntil ([&] { return unit->knob (22) == 0; }, streamTimeoutMs));
        pumpMessages (500);
    }
}

TEST_F (KeepingTheUnit, SilentStreamTimesOutAndReceivesAgainWhenItReturns)
{
    auto processor = makeProcessor();
    openEditorOnce (*processor);
    ASSERT_TRUE (waitForAdoption (*processor));
    ASSERT_TRUE (waitUntilFollowing (*processor));

    const auto& state = processor->getValueTreeState().state;
    ASSERT_TRUE (unit->ok ("silent stream"));
    ASSERT_TRUE (pumpUntil ([&] { return ! (bool) state[QRV::UDP_CONNECTED]; }, (int) QRV::UDPReceiver::heartbeatTimeoutMs + 3000));
    EXPECT_EQ (state[QRV::UDP_CONNECTION_REASON].toString(), QRV::UDPReceiver::reasonTimeout);

    // The unit still answers: the instance keeps it.
    pumpMessages (300);
    EXPECT_TRUE (isBoundTo (*processor, unitAddress));

    ASSERT_TRUE (unit->ok ("stream on"));
    ASSERT_TRUE (pumpUntil ([&] { return isReceiving (*processor); }, streamTimeoutMs));
    ASSERT_TRUE (unit->ok ("set 1 33"));
    EXPECT_TRUE (pumpUntil ([&] { return plainValue (*processor, "1") == 33.0f; }, streamTimeoutMs));
}

// With the editor open all along, as a user has it: the message window is
// looked for where the user would see it, on the X server.
TEST_F (KeepingTheUnit, SilentStreamOpensOneConnectionLostWindowAndReleaseNone)
{
    auto processor = makeProcessor();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    auto* wrapped = dynamic_cast<WrappedVLMEditor*> (editor.get());
    ASSERT_NE (wrapped, nullptr);
    ASSERT_TRUE (waitForAdoption (*processor));
    ASSERT_TRUE (waitUntilFollowing (*processor));
    EXPECT_EQ (QrvTest::countViewableWindowsTitled ("Connection lost"), 0);

    ASSERT_TRUE (unit->ok ("silent stream"));
    ASSERT_TRUE (pumpUntil ([] { return QrvTest::countViewableWindowsTitled ("Connection lost") > 0; },
                            (int) QRV::UDPReceiver::heartbeatTimeoutMs + 3000));
    pumpMessages (1000);
    EXPECT_EQ (QrvTest::countViewableWindowsTitled ("Connection lost"), 1);
    auto& panel = wrapped->getPanel();
    ASSERT_NE (panel.infoWindow.getComponent(), nullptr);
    auto* content = dynamic_cast<InfoWindowContent*> (panel.infoWindow->getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getMessage(), "Heartbeat timeout.\nReconnecting...");
    delete panel.infoWindow.getComponent();

    // The stream returns, then the host's bypass lets the unit go.
    ASSERT_TRUE (unit->ok ("stream on"));
    ASSERT_TRUE (pumpUntil ([&] { return isReceiving (*processor); }, streamTimeoutMs));
    hostBlock (*processor, true);
    const auto& state = processor->getValueTreeState().state;
    ASSERT_TRUE (pumpUntil ([&] { return state[QRV::UDP_CONNECTION_REASON].toString() == QRV::UDPReceiver::reasonStopped; },
                            streamTimeoutMs));
    pumpMessages (500);
    EXPECT_EQ (QrvTest::countViewableWindowsTitled ("Connection lost"), 0);
    EXPECT_EQ (panel.infoWindow.getComponent(), nullptr);
}

TEST_F (KeepingTheUnit, SettingsShowTheUnitsMeterImage)
{
    auto processor = makeProcessor();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    auto* wrapped = dynamic_cast<WrappedVLMEditor*> (editor.get());
    ASSERT_NE (wrapped, nullptr);
    ASSERT_TRUE (waitForAdoption (*processor));
    ASSERT_TRUE (waitUntilFollowing (*processor));

    // The unit counts its meter images from 1.
    ASSERT_TRUE (unit->ok ("set 6 10"));
    ASSERT_TRUE (pumpUntil ([&] { return plainValue (*processor, "6") == 9.0f; }, streamTimeoutMs))
        << plainValue (*processor, "6");

    auto& panel = wrapped->getPanel();
    panel.handleMenuResult (EditorMenu::settingsItem);
    pumpMessages (200);
    EXPECT_TRUE (QrvTest::windowViewOf (*panel.settingsWindow).viewable);
    auto& settings = panel.deviceSettings->settings;
    ASSERT_FALSE (settings.empty());
    auto* box = dynamic_cast<LabeledComboBox*> (settings[0].get());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->comboBox.getText(), "VU Meter 10");
}

TEST_F (KeepingTheUnit, UnitThatDisappearsIsFoundAgainWhenItComesBack)
{
    auto processor = makeProcessor();
    openEditorOnce (*processor);
    ASSERT_TRUE (waitForAdoption (*processor));
    ASSERT_TRUE (waitUntilFollowing (*processor));

    const auto& state = processor->getValueTreeState().state;
    ASSERT_TRUE (unit->ok ("silent all"));
    ASSERT_TRUE (unit->ok ("refuse on"));
    ASSERT_TRUE (pumpUntil ([&] { return ! (bool) state[QRV::CONNECTION]; }, (int) QRV::UDPReceiver::heartbeatTimeoutMs + 8000));

    ASSERT_TRUE (unit->ok ("refuse off"));
    ASSERT_TRUE (unit->ok ("silent off"));
    ASSERT_TRUE (waitForAdoption (*processor));
    EXPECT_EQ (state[QRV::SERIAL].toString(), serialA);
    EXPECT_TRUE (pumpUntil ([&] { return isReceiving (*processor); }, streamTimeoutMs));
}

TEST_F (KeepingTheUnit, UnitThatComesBackOnAnotherAddressIsFoundThere)
{
    auto processor = makeProcessor();
    openEditorOnce (*processor);
    ASSERT_TRUE (waitForAdoption (*processor));
    ASSERT_TRUE (waitUntilFollowing (*processor));

    // The unit goes away for longer than a search...
    const auto& state = processor->getValueTreeState().state;
    unit.reset();
    ASSERT_TRUE (pumpUntil ([&] { return ! (bool) state[QRV::CONNECTION]; }, (int) QRV::UDPReceiver::heartbeatTimeoutMs + 8000));
    pumpMessages ((int) PluginProcessor::reconnectIntervalMs + 1000);
    EXPECT_FALSE ((bool) state[QRV::CONNECTION]);

    // ...and is back with the same serial on an address its DHCP server
    // handed out meanwhile; the remembered address answers nothing.
    const std::string movedAddress = "10.201.1.4";
    ASSERT_TRUE (QrvTest::moveFarAddress (network, unitAddress.toStdString(), movedAddress));
    ASSERT_NO_FATAL_FAILURE (QrvTest::startStreamingUnitOnFar (network, movedAddress, serialA.toStdString(), unit));

    // The old address costs the search its probes' time-outs first (three
    // probes of the stored address before the broadcast).
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE (pumpUntil ([&] { return isBoundTo (*processor, movedAddress) && ! (bool) state[QRV::DEVICE_FINDER_SEARCHING]; },
                            movedAdoptionTimeoutMs));
    std::cout << "[          ] found on the new address after "
              << std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count()
              << " ms" << std::endl;
    EXPECT_EQ (state[QRV::SERIAL].toString(), serialA);
    EXPECT_TRUE (pumpUntil ([&] { return isReceiving (*processor); }, streamTimeoutMs));

    ASSERT_TRUE (unit->ok ("set 1 55"));
    EXPECT_TRUE (pumpUntil ([&] { return plainValue (*processor, "1") == 55.0f; }, streamTimeoutMs));
}

TEST_F (KeepingTheUnit, RestoredSessionIsPushedToItsUnit)
{
    juce::MemoryBlock session;
    ASSERT_NO_FATAL_FAILURE (saveSession (2, 100, session));

    // The settings file names the unit that was kept.
    const auto settings = juce::XmlDocument::parse (settingsFolder.getChildFile ("device_settings.xml"));
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getStringAttribute (QRV::SERIAL.toString()), serialA);
    EXPECT_EQ (settings->getStringAttribute (QRV::DEVICE_IP.toString()), unitAddress);

    // The unit is turned elsewhere between the sessions.
    ASSERT_TRUE (unit->ok ("set 2 10"));
    ASSERT_EQ (unitKnob (2), 10);
    ASSERT_TRUE (unit->clearRecords());

    auto restored = makeProcessor();
    restored->setStateInformation (session.getData(), (int) session.getSize());
    EXPECT_FLOAT_EQ (plainValue (*restored, "2"), 100.0f);
    openEditorOnce (*restored);

    ASSERT_TRUE (waitForAdoption (*restored));
    EXPECT_TRUE (waitForUnitKnob (2, 100)) << unitKnob (2);

    // The unit's stream confirms the pushed value; the restored one stands.
    ASSERT_TRUE (pumpUntil ([&] { return isReceiving (*restored); }, streamTimeoutMs));
    pumpMessages (500);
    EXPECT_FLOAT_EQ (plainValue (*restored, "2"), 100.0f);
}

// A saved session holding values that are no numbers (a damaged project):
// those values never reach the unit; the instance's own go in their place,
// and the rest of the session is pushed as usual.
TEST_F (KeepingTheUnit, RestoredValuesThatAreNoNumbersNeverReachTheUnit)
{
    juce::MemoryBlock session;
    ASSERT_NO_FATAL_FAILURE (saveSession (2, 100, session));
    auto xml = QRV::SessionState::xmlFromBlob (session.getData(), (int) session.getSize());
    ASSERT_NE (xml, nullptr);
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
    {
        if (child->getStringAttribute ("id") == "12")
            child->setAttribute ("value", "nan");
        if (child->getStringAttribute ("id") == "8")
            child->setAttribute ("value", "banana");
    }
    juce::MemoryBlock damaged;
    juce::AudioProcessor::copyXmlToBinary (*xml, damaged);
    ASSERT_TRUE (unit->ok ("set 2 10"));

    auto restored = makeProcessor();
    setPlain (*restored, "12", 77.0f);
    setPlain (*restored, "8", 66.0f);
    restored->setStateInformation (damaged.getData(), (int) damaged.getSize());
    EXPECT_FLOAT_EQ (plainValue (*restored, "2"), 100.0f);
    EXPECT_FLOAT_EQ (plainValue (*restored, "12"), 77.0f);
    EXPECT_FLOAT_EQ (plainValue (*restored, "8"), 66.0f);
    openEditorOnce (*restored);

    ASSERT_TRUE (waitForAdoption (*restored));
    EXPECT_TRUE (waitForUnitKnob (2, 100)) << unitKnob (2);
    EXPECT_TRUE (waitForUnitKnob (12, 77)) << unitKnob (12);
    EXPECT_TRUE (waitForUnitKnob (8, 66)) << unitKnob (8);
}

TEST_F (KeepingTheUnit, SessionRestoredWhileItsUnitIsAbsentIsPushedWhenItAppears)
{
    juce::MemoryBlock session;
    ASSERT_NO_FATAL_FAILURE (saveSession (8, 150, session));

    ASSERT_TRUE (unit->ok ("set 8 20"));
    ASSERT_TRUE (unit->ok ("silent all"));
    ASSERT_TRUE (unit->ok ("refuse on"));

    auto restored = makeProcessor();
    restored->setStateInformation (session.getData(), (int) session.getSize());
    openEditorOnce (*restored);

    // A search or two finds nothing.
    pumpMessages (3000);
    EXPECT_FALSE (isBoundTo (*restored, unitAddress));

    ASSERT_TRUE (unit->ok ("refuse off"));
    ASSERT_TRUE (unit->ok ("silent off"));
    ASSERT_TRUE (waitForAdoption (*restored));
    EXPECT_TRUE (waitForUnitKnob (8, 150)) << unitKnob (8);
    ASSERT_TRUE (pumpUntil ([&] { return isReceiving (*restored); }, streamTimeoutMs));
    pumpMessages (500);
    EXPECT_FLOAT_EQ (plainValue (*restored, "8"), 150.0f);
}

TEST_F (KeepingTheUnit, RestoredInstanceMeetingAnotherUnitKeepsItsSettings)
{
    juce::MemoryBlock session;
    ASSERT_NO_FATAL_FAILURE (saveSession (2, 100, session));

    // Another unit answers at the same address now, turned elsewhere.
    const juce::String serialB = "VM20250002";
    ASSERT_TRUE (unit->ok ("serial " + serialB.toStdString()));
    ASSERT_TRUE (unit->ok ("set 2 10"));

    auto restored = makeProcessor();
    auto& state = restored->getValueTreeState().state;
    const QrvTest::PropertyHistory history (state, { QRV::DEVICE_IP, QRV::SERIAL, QRV::DEVICE_PORT, QRV::CONNECTION });
    restored->setStateInformation (session.getData(), (int) session.getSize());
    QrvTest::internalsOf (*restored).editorOpenedOnce().store (true);

    // Two searches' worth: without an editor nobody can say "Connect anyway",
    // so nothing of that unit may reach the state, and its stream nothing of
    // the restored values.
    pumpMessages ((int) PluginProcessor::reconnectIntervalMs + 4000);
    EXPECT_FLOAT_EQ (plainValue (*restored, "2"), 100.0f);
    EXPECT_FALSE ((bool) state[QRV::CONNECTION]);
    for (const auto& address : history.valuesOf (QRV::DEVICE_IP))
        EXPECT_TRUE (address.toString().isEmpty()) << address.toString();
    for (const auto& serial : history.valuesOf (QRV::SERIAL))
        EXPECT_NE (serial.toString(), serialB);
    for (const auto& connection : history.valuesOf (QRV::CONNECTION))
        EXPECT_FALSE ((bool) connection);
    for (const auto& port : history.valuesOf (QRV::DEVICE_PORT))
        EXPECT_LT ((int) port, 1);
    EXPECT_EQ (unitKnob (2), 10);
}

TEST_F (KeepingTheUnit, TwoInstancesShareTheUnitAndListASecondOne)
{
    // Both units stream to this host already, as they do for a host that
    // controlled them before.
    const juce::String addressB = "10.201.1.3", serialB = "VM20250002";
    ASSERT_TRUE (network.runInHost ("far", [&] {
        return QrvTest::TestNetwork::run ({ "ip", "addr", "add", addressB.toStdString() + "/24", "brd", "+", "dev", "far0" });
    }));
    auto second = network.startUnit ("far", { "--address", addressB.toStdString(), "--serial", serialB.toStdString(),
                                              "--controller", "10.201.1.1" });
    ASSERT_NE (second, nullptr);
    ASSERT_TRUE (second->ok ("stream on"));
    ASSERT_TRUE (unit->ok ("controller 10.201.1.1"));

    auto first = makeProcessor();
    auto other = makeProcessor();
    for (auto* processor : { first.get(), other.get() })
    {
        QrvTest::internalsOf (*processor).editorOpenedOnce().store (true);
        QrvTest::internalsOf (*processor).savedSerial() = serialA; // both remember the first unit
    }

    ASSERT_TRUE (pumpUntil ([&] { return isAdopted (*first) && isAdopted (*other); }, adoptionTimeoutMs));
    EXPECT_EQ (first->getValueTreeState().state[QRV::SERIAL].toString(), serialA);
    EXPECT_EQ (other->getValueTreeState().state[QRV::SERIAL].toString(), serialA);

    // The list names both units.
    juce::StringArray listed;
    const auto list = first->getValueTreeState().state.getChildWithName (QRV::DEVICE_IP_LIST);
    for (const auto& entry : list)
        listed.add (entry[QRV::SERIAL].toString() + "@" + entry[QRV::DEVICE_IP].toString());
    EXPECT_TRUE (listed.contains (serialA + "@" + unitAddress)) << listed.joinIntoString (" ");
    EXPECT_TRUE (listed.contains (serialB + "@" + addressB)) << listed.joinIntoString (" ");

    // One instance's change reaches the unit once and moves the other instance.
    ASSERT_TRUE (waitUntilFollowing (*first));
    ASSERT_TRUE (waitUntilFollowing (*other));
    ASSERT_TRUE (unit->clearRecords());
    setPlain (*first, "3", 99.0f);
    EXPECT_FLOAT_EQ (plainValue (*other, "3"), 99.0f);
    ASSERT_TRUE (waitForUnitKnob (3, 99));
    pumpMessages (300);
    EXPECT_EQ (knobRequests (3, 99), 1);
}

TEST_F (KeepingTheUnit, DestroyingAnInstanceMidSearchIsPrompt)
{
    // The unit hears nothing: the search waits in its broadcast exchange and
    // its HTTP probes.
    ASSERT_TRUE (unit->ok ("silent all"));

    auto processor = makeProcessor();
    QrvTest::internalsOf (*processor).savedDeviceIp() = unitAddress;
    QrvTest::internalsOf (*processor).editorOpenedOnce().store (true);
    QrvTest::internalsOf (*processor).initialised().store (true);
    processor->kickReconnect();
    ASSERT_TRUE (QrvTest::internalsOf (*processor).reconnectInFlight().load());
    pumpMessages (700);
    ASSERT_TRUE (QrvTest::internalsOf (*processor).reconnectInFlight().load());

    const auto start = std::chrono::steady_clock::now();
    processor.reset();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT (std::chrono::duration_cast<std::chrono::milliseconds> (elapsed).count(), PluginProcessor::poolJobWaitMs);

    // Whatever the search posted before it ended finds no instance.
    pumpMessages (300);
}

// A hand turning a knob on the unit, step by step, with the editor open as a
// user has it: the instance follows to the last step every time and sends
// nothing back for that knob, so the unit is never set behind the hand.
TEST_F (KeepingTheUnit, KnobTurnedOnTheUnitIsFollowedAndNeverSentBack)
{
    auto processor = makeProcessor();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    ASSERT_TRUE (waitForAdoption (*processor));
    ASSERT_TRUE (waitUntilFollowing (*processor));
    ASSERT_TRUE (unit->clearRecords());

    struct Turn
    {
        int number, from, to;
    };
    // Attack 141 steps up and down, twice; Threshold down; Mode over its range.
    const Turn turns[] { { 0, 0, 140 }, { 0, 140, 0 }, { 0, 0, 140 }, { 0, 140, 0 }, { 8, 200, 60 }, { 10, 0, 10 } };
    for (const auto& turn : turns)
    {
        SCOPED_TRACE ("control " + std::to_string (turn.number) + " from " + std::to_string (turn.from) + " to "
                      + std::to_string (turn.to));
        const auto id = juce::String (turn.number);
        ASSERT_TRUE (turnOnTheUnit (turn.number, turn.from, turn.to));
        EXPECT_TRUE (pumpUntil ([&] { return plainValue (*processor, id.toRawUTF8()) == (float) turn.to; }, streamTimeoutMs))
            << plainValue (*processor, id.toRawUTF8());
        pumpMessages (300);
        EXPECT_EQ (unitKnob (turn.number), turn.to);
        EXPECT_FLOAT_EQ (plainValue (*processor, id.toRawUTF8()), (float) turn.to);
    }
    for (const int number : { 0, 8, 10 })
        EXPECT_EQ (knobRequests (number), 0) << number;
}

// Identify blinks the unit's Bypass while the unit streams it back: each
// toggle reaches the unit once, and the last request puts back the value
// Bypass had.
TEST_F (KeepingTheUnit, IdentifySendsEachToggleOnceWhileTheUnitReportsIt)
{
    auto processor = makeProcessor();
    openEditorOnce (*processor);
    ASSERT_TRUE (waitForAdoption (*processor));
    ASSERT_TRUE (waitUntilFollowing (*processor));

    for (const int bypass : { 0, 1 })
    {
        SCOPED_TRACE ("Bypass " + std::to_string (bypass));
        setPlain (*processor, "14", (float) bypass);
        ASSERT_TRUE (waitForUnitKnob (14, bypass));
        pumpMessages (300);
        ASSERT_TRUE (unit->clearRecords());

        processor->identifyDevice();
        ASSERT_TRUE (pumpUntil ([&] { return ! QrvTest::internalsOf (*processor).identifyBlinker()->isRunning(); }, 9000));
        pumpMessages (300);

        std::vector<std::string> expected;
        for (int toggle = 0; toggle < 20; ++toggle)
            expected.push_back (toggle % 2 == 0 ? "1" : "0");
        expected.push_back (std::to_string (bypass));
        EXPECT_EQ (knobValuesSent (14), expected);
        EXPECT_EQ (unitKnob (14), bypass);
        EXPECT_TRUE (pumpUntil ([&] { return plainValue (*processor, "14") == (float) bypass; }, streamTimeoutMs));
    }
}

// The user's own changes while a hand turns a knob on the unit, and after:
// a drag in the editor and a host change reach the unit, the turned knob
// still ends where the hand left it and is never sent back.
TEST_F (KeepingTheUnit, EditorDragAndHostChangeDuringAUnitKnobTurnReachTheUnit)
{
    auto processor = makeProcessor();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    auto* wrapped = dynamic_cast<WrappedVLMEditor*> (editor.get());
    ASSERT_NE (wrapped, nullptr);
    ASSERT_TRUE (waitForAdoption (*processor));
    ASSERT_TRUE (waitUntilFollowing (*processor));
    auto* input = editorKnob (*wrapped, *processor, "2");
    auto* attack = editorKnob (*wrapped, *processor, "0");
    ASSERT_NE (input, nullptr);
    ASSERT_NE (attack, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return input->isEnabled() && attack->isEnabled(); }, streamTimeoutMs));
    ASSERT_TRUE (unit->clearRecords());

    // During a turn of Attack: a drag of Input in the editor, then a host change of Output.
    ASSERT_TRUE (startTurn (0, 0, 140));
    pumpMessages (500);
    dragKnob (*input, 100, turnStepMs);
    EXPECT_FALSE ((bool) processor->getValueTreeState().state[QRV::MOUSE_DRAG]);
    setPlain (*processor, "3", 99.0f);
    ASSERT_TRUE (waitForTurnEnd (0, 140));

    const auto dragged = (int) std::lround (plainValue (*processor, "2"));
    EXPECT_GT (dragged, 0);
    EXPECT_TRUE (waitForUnitKnob (2, dragged)) << unitKnob (2);
    EXPECT_GE (knobRequests (2), 2);
    EXPECT_TRUE (waitForUnitKnob (3, 99)) << unitKnob (3);
    EXPECT_EQ (knobRequests (3, 99), 1);
    EXPECT_TRUE (pumpUntil ([&] { return plainValue (*processor, "0") == 140.0f; }, streamTimeoutMs)) << plainValue (*processor, "0");
    EXPECT_EQ (unitKnob (0), 140);
    EXPECT_EQ (knobRequests (0), 0);

    // After the turn, a drag of Attack itself in the editor moves the unit's knob.
    dragKnob (*attack, 50, turnStepMs);
    const auto draggedAttack = (int) std::lround (plainValue (*processor, "0"));
    EXPECT_NE (draggedAttack, 140);
    EXPECT_TRUE (waitForUnitKnob (0, draggedAttack)) << unitKnob (0);
    EXPECT_GE (knobRequests (0), 1);
    pumpMessages (500);
    EXPECT_EQ ((int) std::lround (plainValue (*processor, "0")), draggedAttack);
}

namespace
{
// A host that links controls: told of one parameter's change, it sets another
// (or the same one, to a value of its own) at once, inside the notification,
// on the thread that told it.
struct LinkingHost : juce::AudioProcessorListener
{
    LinkingHost (PluginProcessor& p, int from, int to, std::function<float (float)> link)
        : processor (p), fromIndex (indexOf (from)), target (parameterOf (to)), linkedValue (std::move (link))
    {
        processor.addListener (this);
    }

    ~LinkingHost() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        if (index != fromIndex)
            return;
        auto* source = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
        const auto wanted = target->convertTo0to1 (linkedValue (source->convertFrom0to1 (source->getValue())));
        if (! juce::approximatelyEqual (target->getValue(), wanted))
            target->setValueNotifyingHost (wanted);
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::RangedAudioParameter* parameterOf (int number) const
    {
        return processor.getValueTreeState().getParameter (juce::String (number));
    }

    int indexOf (int number) const { return parameterOf (number)->getParameterIndex(); }

    PluginProcessor& processor;
    const int fromIndex;
    juce::RangedAudioParameter* const target;
    const std::function<float (float)> linkedValue;
};
} // namespace

// The unit reports a knob; the host sets a control of its own at once. What
// the host set reaches the unit; what the unit reported is never sent back.
TEST_F (KeepingTheUnit, HostChangeMadeWhileAUnitReportIsAppliedReachesTheUnit)
{
    struct Case
    {
        const char* what;
        int reported, unitValue, linked;
        std::function<float (float)> link;
        int hostValue;
    };
    const Case cases[] {
        { "Output follows Attack", 0, 77, 3, [] (float v) { return v; }, 77 },
        { "Release mirrors Input", 2, 200, 1, [] (float v) { return 255.0f - v; }, 55 },
        { "Threshold kept at most 100", 8, 150, 8, [] (float v) { return std::min (v, 100.0f); }, 100 },
    };

    auto processor = makeProcessor();
    openEditorOnce (*processor);
    ASSERT_TRUE (waitForAdoption (*processor));
    ASSERT_TRUE (waitUntilFollowing (*processor));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const LinkingHost host (*processor, c.reported, c.linked, c.link);
        ASSERT_TRUE (unit->clearRecords());
        ASSERT_TRUE (unit->ok ("set " + std::to_string (c.reported) + " " + std::to_string (c.unitValue)));

        EXPECT_TRUE (waitForUnitKnob (c.linked, c.hostValue)) << unitKnob (c.linked);
        const auto linkedId = juce::String (c.linked);
        EXPECT_TRUE (pumpUntil ([&] { return plainValue (*processor, linkedId.toRawUTF8()) == (float) c.hostValue; },
                                streamTimeoutMs))
            << plainValue (*processor, linkedId.toRawUTF8());
        pumpMessages (500);
        EXPECT_EQ (unitKnob (c.linked), c.hostValue);
        EXPECT_GE (knobRequests (c.linked, c.hostValue), 1);
        EXPECT_EQ (knobRequests (c.reported, c.unitValue), 0);
        if (c.linked != c.reported)
        {
            EXPECT_EQ (knobRequests (c.linked, c.hostValue), 1);
            EXPECT_EQ (knobRequests (c.reported), 0);
            EXPECT_EQ (unitKnob (c.reported), c.unitValue);
        }
    }
}

namespace
{
// What a host hears of an instance's Bypass, through both of the ways hosts
// listen: the processor's listener and the parameter's own.
struct BypassEar : juce::AudioProcessorListener, juce::AudioProcessorParameter::Listener
{
    explicit BypassEar (PluginProcessor& p) : processor (p), bypass (*p.getValueTreeState().getParameter ("14"))
    {
        processor.addListener (this);
        bypass.addListener (this);
    }

    ~BypassEar() override
    {
        bypass.removeListener (this);
        processor.removeListener (this);
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        if (index == bypass.getParameterIndex())
            byProcessor.push_back (value);
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void parameterValueChanged (int, float value) override { byParameter.push_back (value); }
    void parameterGestureChanged (int, bool) override {}

    PluginProcessor& processor;
    juce::AudioProcessorParameter& bypass;
    std::vector<float> byProcessor, byParameter;
};

// The editor's Bypass switch (its lamp is the switch's toggle state).
juce::Button* bypassSwitch (WrappedVLMEditor& editor, PluginProcessor& processor)
{
    const auto& rows = processor.getSwitchLayout();
    auto& switches = editor.getPanel().switches;
    for (int i = 0; i < rows.size() && i < switches.size(); ++i)
        if (rows[i]->parameterId.getParamID() == "14")
            return switches[i];
    return nullptr;
}

// The Bypass requests of one identify: 20 toggles starting with on, then the
// value Bypass had.
std::vector<std::string> identifyRequests (int bypass)
{
    std::vector<std::string> expected;
    for (int toggle = 0; toggle < 20; ++toggle)
        expected.push_back (toggle % 2 == 0 ? "1" : "0");
    expected.push_back (std::to_string (bypass));
    return expected;
}
} // namespace

// Two instances on one unit, the first with its editor open; the unit reports
// its Bypass in its stream all the while.
class IdentifyOnASharedUnit : public KeepingTheUnit
{
protected:
    void SetUp() override
    {
        KeepingTheUnit::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE (unit->ok ("controller 10.201.1.1"));
        if (withOtherUnit)
        {
            ASSERT_NO_FATAL_FAILURE (startOtherUnit());
        }
        first = makeProcessor();
        second = makeProcessor();
        if (withOtherUnit)
            for (auto* processor : { first.get(), second.get() })
                QrvTest::internalsOf (*processor).savedSerial() = serialA; // neither takes the other unit
        editor.reset (first->createEditor());
        wrapped = dynamic_cast<WrappedVLMEditor*> (editor.get());
        ASSERT_NE (wrapped, nullptr);
        QrvTest::internalsOf (*second).editorOpenedOnce().store (true);
        ASSERT_TRUE (pumpUntil ([&] { return isAdopted (*first) && isAdopted (*second); }, adoptionTimeoutMs));
        ASSERT_TRUE (waitUntilFollowing (*first));
        ASSERT_TRUE (waitUntilFollowing (*second));
        lamp = bypassSwitch (*wrapped, *first);
        ASSERT_NE (lamp, nullptr);
        for (auto* processor : { first.get(), second.get() })
        {
            ASSERT_TRUE (! withOtherUnit || pumpUntil ([&] { return lists (*processor, otherAddress); }, streamTimeoutMs));
        }
    }

    // A second unit on the far host, streaming to this one as well.
    void startOtherUnit()
    {
        ASSERT_TRUE (network.runInHost ("far", [&] {
            return QrvTest::TestNetwork::run ({ "ip", "addr", "add", otherAddress.toStdString() + "/24", "brd", "+", "dev", "far0" });
        }));
        otherUnit = network.startUnit ("far", { "--address", otherAddress.toStdString(), "--serial", otherSerial.toStdString(),
                                                "--controller", "10.201.1.1" });
        ASSERT_NE (otherUnit, nullptr);
        ASSERT_TRUE (otherUnit->ok ("stream on"));
    }

    static bool lists (PluginProcessor& processor, const juce::String& address)
    {
        const auto list = processor.getValueTreeState().state.getChildWithName (QRV::DEVICE_IP_LIST);
        return list.getChildWithProperty (QRV::DEVICE_IP, address).isValid();
    }

    void TearDown() override
    {
        editor.reset();
        second.reset();
        first.reset();
        KeepingTheUnit::TearDown();
    }

    // The host sets Bypass in the first instance; the unit and the second follow.
    void setBypass (int bypass)
    {
        setPlain (*first, "14", (float) bypass);
        ASSERT_TRUE (waitForUnitKnob (14, bypass));
        ASSERT_TRUE (pumpUntil ([&] { return plainValue (*second, "14") == (float) bypass; }, streamTimeoutMs));
        pumpMessages (300);
        ASSERT_TRUE (lamp->getToggleState() == (bypass == 1));
    }

    // Runs the message loop until the blinker has ended and the unit has had
    // time to report its last request and a little more, noting every moment
    // the lamp did not show `bypass`. `midway` runs between the 10th and the
    // 11th tick, so that no tick's request takes its place in the sender.
    void runIdentifyOut (int bypass, const std::function<void()>& midway = {})
    {
        bool midwayDone = ! midway;
        const auto start = juce::Time::getMillisecondCounter();
        const auto watch = [&] {
            lampChanged = lampChanged || lamp->getToggleState() != (bypass == 1);
            if (! midwayDone && juce::Time::getMillisecondCounter() - start > 3150)
            {
                midwayDone = true;
                midway();
            }
            return false;
        };
        // The blinker of the identify chosen last.
        ASSERT_TRUE (pumpUntil ([&] { return watch() || ! QrvTest::internalsOf (*first).identifyBlinker()->isRunning(); }, 13000));
        pumpUntil (watch, 2500);
    }

    const juce::String otherAddress = "10.201.1.3", otherSerial = "VM20250002";
    bool withOtherUnit = false; // set before SetUp
    std::unique_ptr<SimUnit::SimulatedUnitControl> otherUnit;
    std::unique_ptr<PluginProcessor> first, second;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    WrappedVLMEditor* wrapped = nullptr;
    juce::Button* lamp = nullptr;
    bool lampChanged = false;
};

// The unit blinks; no host hears the instances' Bypass change, the editor's
// lamp stays, and the unit gets the 21 requests.
TEST_F (IdentifyOnASharedUnit, NoInstanceNorTheEditorSeesBypassBlink)
{
    for (const int bypass : { 0, 1 })
    {
        SCOPED_TRACE ("Bypass " + std::to_string (bypass));
        ASSERT_NO_FATAL_FAILURE (setBypass (bypass));
        ASSERT_TRUE (unit->clearRecords());
        lampChanged = false;
        const BypassEar hostOfFirst (*first), hostOfSecond (*second);

        first->identifyDevice();
        ASSERT_NO_FATAL_FAILURE (runIdentifyOut (bypass));

        EXPECT_EQ (knobValuesSent (14), identifyRequests (bypass));
        EXPECT_EQ (unitKnob (14), bypass);
        for (const auto* host : { &hostOfFirst, &hostOfSecond })
        {
            EXPECT_TRUE (host->byProcessor.empty()) << host->byProcessor.size();
            EXPECT_TRUE (host->byParameter.empty()) << host->byParameter.size();
        }
        EXPECT_FALSE (lampChanged);
        EXPECT_FLOAT_EQ (plainValue (*first, "14"), (float) bypass);
        EXPECT_FLOAT_EQ (plainValue (*second, "14"), (float) bypass);
    }
}

// Identify chosen again midway: the first sequence breaks off, the second
// runs in full, and the hold lasts through both.
TEST_F (IdentifyOnASharedUnit, IdentifyChosenAgainMidwayRestartsTheHold)
{
    ASSERT_NO_FATAL_FAILURE (setBypass (0));
    ASSERT_TRUE (unit->clearRecords());
    const BypassEar hostOfFirst (*first), hostOfSecond (*second);

    first->identifyDevice();
    ASSERT_NO_FATAL_FAILURE (runIdentifyOut (0, [&] { first->identifyDevice(); }));

    const auto sent = knobValuesSent (14);
    const auto full = identifyRequests (0);
    ASSERT_GT (sent.size(), full.size());
    EXPECT_EQ (std::vector<std::string> (sent.end() - (std::ptrdiff_t) full.size(), sent.end()), full);
    for (std::size_t i = 0; i + full.size() < sent.size(); ++i)
        EXPECT_EQ (sent[i], i % 2 == 0 ? "1" : "0") << i;
    EXPECT_EQ (unitKnob (14), 0);
    for (const auto* host : { &hostOfFirst, &hostOfSecond })
        EXPECT_TRUE (host->byProcessor.empty() && host->byParameter.empty());
    EXPECT_FALSE (lampChanged);
}

// The host sets Bypass during the sequence: its change goes to the unit and
// to the other instance as usual, the ticks overwrite it at the unit, and the
// last request puts back the value Bypass had when identify started, which
// both instances then take from the unit.
TEST_F (IdentifyOnASharedUnit, HostBypassChangeDuringIdentifyReachesTheUnit)
{
    ASSERT_NO_FATAL_FAILURE (setBypass (0));
    ASSERT_TRUE (unit->clearRecords());
    const BypassEar hostOfFirst (*first), hostOfSecond (*second);

    first->identifyDevice();
    bool secondFollowedTheHost = false;
    ASSERT_NO_FATAL_FAILURE (runIdentifyOut (0, [&] {
        setPlain (*first, "14", 1.0f);
        secondFollowedTheHost = plainValue (*second, "14") == 1.0f;
    }));
    EXPECT_TRUE (secondFollowedTheHost);

    const auto sent = knobValuesSent (14);
    ASSERT_EQ (sent.size(), identifyRequests (0).size() + 1) << ::testing::PrintToString (sent);
    EXPECT_EQ (sent.back(), "0");
    EXPECT_EQ (std::count (sent.begin(), sent.end(), "1"), 11);
    EXPECT_EQ (unitKnob (14), 0);

    // Each host heard the host's change, then the unit's value once identify was over.
    EXPECT_TRUE (pumpUntil ([&] { return plainValue (*first, "14") == 0.0f && plainValue (*second, "14") == 0.0f; },
                            streamTimeoutMs));
    for (const auto* host : { &hostOfFirst, &hostOfSecond })
    {
        EXPECT_EQ (host->byProcessor, (std::vector<float> { 1.0f, 0.0f }));
        EXPECT_EQ (host->byParameter, (std::vector<float> { 1.0f, 0.0f }));
    }
}

// An identify that nobody ends (its instance never tells, whatever became of
// it): the instances on the unit follow its Bypass again once the blink's
// length and 2 s have passed since its start, and not before. The unit
// reports Bypass on all along.
TEST_F (IdentifyOnASharedUnit, HoldWhoseEndNeverComesRunsOut)
{
    ASSERT_NO_FATAL_FAILURE (setBypass (0));
    const auto registry = QRV::InstanceRegistry::getInstance();
    const auto start = juce::Time::getMillisecondCounter();
    registry->broadcastIdentify (nullptr, unitAddress, QRV::InstanceRegistry::IdentifyStep::started, 0.0f);
    ASSERT_TRUE (unit->ok ("set 14 1"));

    const auto followed = [&] { return plainValue (*first, "14") == 1.0f && plainValue (*second, "14") == 1.0f && lamp->getToggleState(); };
    ASSERT_TRUE (pumpUntil (followed, (int) QRV::IdentifyBypassHold::longestHoldMs + streamTimeoutMs));
    const auto heldFor = juce::Time::getMillisecondCounter() - start;
    EXPECT_GE (heldFor, QRV::IdentifyBypassHold::longestHoldMs);
    EXPECT_LE (heldFor, QRV::IdentifyBypassHold::longestHoldMs + 1500);
}

namespace
{
class IdentifyEndsEarly;

// What ends the first instance's identify midway, or moves the second.
struct EarlyEnd
{
    const char* name;
    bool withOtherUnit;
    std::function<void (IdentifyEndsEarly&)> interrupt;
    bool blinkEnds; // the first instance's blink stops with it

    // An instance that follows a unit's Bypass afterwards; a prompt one is
    // already bound to it and follows before the hold would have run out.
    struct Follower
    {
        bool isFirst;
        bool onOtherUnit;
        bool prompt;
    };
    std::vector<Follower> followers;
};

void PrintTo (const EarlyEnd& end, std::ostream* out) { *out << end.name; }

class IdentifyEndsEarly : public IdentifyOnASharedUnit, public ::testing::WithParamInterface<EarlyEnd>
{
protected:
    void SetUp() override
    {
        withOtherUnit = GetParam().withOtherUnit;
        IdentifyOnASharedUnit::SetUp();
        if (HasFatalFailure())
            return;
        secondEditor.reset (second->createEditor());
        auto* secondWrapped = dynamic_cast<WrappedVLMEditor*> (secondEditor.get());
        ASSERT_NE (secondWrapped, nullptr);
        secondLamp = bypassSwitch (*secondWrapped, *second);
        ASSERT_NE (secondLamp, nullptr);
    }

    void TearDown() override
    {
        secondEditor.reset();
        IdentifyOnASharedUnit::TearDown();
    }

public:
    void destroyFirst()
    {
        lamp = nullptr;
        editor.reset();
        first.reset();
    }

    void bypassFirstAWhile()
    {
        hostBlock (*first, true);
        ASSERT_TRUE (pumpUntil ([&] { return first->getValueTreeState().state[QRV::DEVICE_IP].toString().isEmpty(); },
                                streamTimeoutMs));
        hostBlock (*first, false);
    }

    void rescanFirst() { first->rescanDevices(); }

    // As the device menu picks a unit: the instance lets go of its own once
    // the chosen one answers.
    void firstChoosesTheOtherUnit()
    {
        first->connectToDevice (otherAddress);
        ASSERT_TRUE (pumpUntil ([&] { return first->getValueTreeState().state[QRV::DEVICE_IP] == otherAddress; },
                                streamTimeoutMs));
    }

    void secondMovesToTheOtherUnit() { second->connectToDevice (otherAddress); }

    // The instance bound to the unit, and following it past its start-up report.
    bool waitForBinding (PluginProcessor& processor, const juce::String& address)
    {
        return pumpUntil ([&] {
            return isBoundTo (processor, address) && (int) processor.getValueTreeState().state[QRV::DEVICE_PORT] >= 1
                   && isReceiving (processor) && ! (bool) processor.getValueTreeState().state[QRV::PLUGIN_INIT];
        }, adoptionTimeoutMs);
    }

    // The unit's own switch turned on and off: the instance's parameter and
    // its lamp follow each time.
    void expectFollowing (const EarlyEnd::Follower& follower, uint32_t identifyStart)
    {
        auto& processor = follower.isFirst ? *first : *second;
        auto* followerLamp = follower.isFirst ? lamp : secondLamp;
        auto& control = follower.onOtherUnit ? *otherUnit : *unit;
        for (const int bypass : { 1, 0 })
        {
            SCOPED_TRACE ("the unit's Bypass " + std::to_string (bypass));
            ASSERT_TRUE (control.ok ("set 14 " + std::to_string (bypass)));
            EXPECT_TRUE (pumpUntil ([&] { return plainValue (processor, "14") == (float) bypass; }, streamTimeoutMs));
            if (followerLamp != nullptr)
            {
                EXPECT_TRUE (pumpUntil ([&] { return followerLamp->getToggleState() == (bypass == 1); }, streamTimeoutMs));
            }
            if (follower.prompt && bypass == 1)
            {
                EXPECT_LT (juce::Time::getMillisecondCounter() - identifyStart, QRV::IdentifyBypassHold::longestHoldMs)
                    << "followed only once the hold ran out";
            }
        }
    }

    std::unique_ptr<juce::AudioProcessorEditor> secondEditor;
    juce::Button* secondLamp = nullptr;
};
} // namespace

// Midway through the first instance's blink (between its 10th and 11th
// tick) its identify ends, or the second instance leaves the unit: every
// hold of the unit's Bypass ends there, and each instance follows its unit's
// own switch again, parameter and lamp.
TEST_P (IdentifyEndsEarly, EveryInstanceFollowsTheUnitsBypassAgain)
{
    const auto& c = GetParam();
    ASSERT_NO_FATAL_FAILURE (setBypass (0));
    ASSERT_TRUE (unit->clearRecords());

    const auto start = juce::Time::getMillisecondCounter();
    first->identifyDevice();
    auto* blinker = QrvTest::internalsOf (*first).identifyBlinker();
    ASSERT_TRUE (pumpUntil ([&] { return juce::Time::getMillisecondCounter() - start > 3150 || ! blinker->isRunning(); }, 5000));
    ASSERT_TRUE (blinker->isRunning());
    ASSERT_NO_FATAL_FAILURE (c.interrupt (*this));
    if (first != nullptr)
    {
        EXPECT_EQ (blinker->isRunning(), ! c.blinkEnds);
    }

    for (const auto& follower : c.followers)
    {
        SCOPED_TRACE (std::string (follower.isFirst ? "first" : "second") + " instance");
        auto& processor = follower.isFirst ? *first : *second;
        const auto& address = follower.onOtherUnit ? otherAddress : unitAddress;
        ASSERT_TRUE (follower.prompt ? isBoundTo (processor, address) : waitForBinding (processor, address));
        // The blink is for the unit it began on.
        if (otherUnit != nullptr)
        {
            EXPECT_TRUE (knobValuesSent (*otherUnit, 14).empty()) << ::testing::PrintToString (knobValuesSent (*otherUnit, 14));
        }
        ASSERT_NO_FATAL_FAILURE (expectFollowing (follower, start));
    }
}

INSTANTIATE_TEST_SUITE_P (
    IdentifyOnASharedUnit, IdentifyEndsEarly,
    ::testing::Values (
        EarlyEnd { "FirstInstanceDestroyed", false, [] (IdentifyEndsEarly& f) { f.destroyFirst(); }, true,
                   { { false, false, true } } },
        EarlyEnd { "FirstInstanceRescans", false, [] (IdentifyEndsEarly& f) { f.rescanFirst(); }, true,
                   { { false, false, true }, { true, false, false } } },
        EarlyEnd { "HostBypassesTheFirstInstance", false, [] (IdentifyEndsEarly& f) { f.bypassFirstAWhile(); }, true,
                   { { false, false, true }, { true, false, false } } },
        EarlyEnd { "FirstInstanceChoosesAnotherUnit", true, [] (IdentifyEndsEarly& f) { f.firstChoosesTheOtherUnit(); },
                   true, { { false, false, true }, { true, true, false } } },
        EarlyEnd { "SecondInstanceMovesToAnotherUnit", true, [] (IdentifyEndsEarly& f) { f.secondMovesToTheOtherUnit(); },
                   false, { { false, true, false } } }),
    [] (const ::testing::TestParamInfo<EarlyEnd>& each) { return std::string (each.param.name); });

namespace
{
// A restore by the host while the instance follows its unit, by what the unit
// at the bound address turns out to be when the restore asks it.
struct RestoreMeeting
{
    const char* name;
    const char* unitCommand; // what becomes of the unit just before the restore ("" for nothing)
    // The unit's "/dinfo" and "/knob?" requests from the restore on, each
    // "/dinfo" or "/knob?" with its values ("all" for every parameter with
    // the restored values, as one push sends them).
    std::vector<std::string> requests;
};

void PrintTo (const RestoreMeeting& meeting, std::ostream* os) { *os << meeting.name; }

// The unit's requests as the restore cases name them.
class KeepingTheUnitRestoring : public KeepingTheUnit
{
protected:
    // Parameter numbers the unit has, as a full push sends them.
    static constexpr int parametersOfAPush = 20;

    // The unit's request, as the cases name it.
    std::string described (const std::string& target, const std::map<int, std::string>& restored)
    {
        if (target.rfind ("/dinfo", 0) == 0)
            return "/dinfo";
        if (target.rfind ("/knob?", 0) != 0)
            return target;

        std::map<int, std::string> values;
        std::istringstream fields (target.substr (6));
        for (std::string n, v; std::getline (fields, n, '/') && std::getline (fields, v, '/');)
            values[std::stoi (n)] = v;

        bool all = (int) values.size() == parametersOfAPush;
        for (const auto& [number, value] : restored)
            all = all && values.count (number) > 0 && values[number] == value;
        if (all)
            return "/knob? all";

        std::string text = "/knob?";
        for (const auto& [number, value] : values)
            text += " " + std::to_string (number) + "=" + value;
        return text;
    }

    std::vector<std::string> requestsSince (const std::map<int, std::string>& restored)
    {
        std::vector<std::string> seen;
        for (const auto& record : unit->records ("http"))
        {
            const auto start = record.bytes.find (' ');
            const auto end = record.bytes.find (' ', start + 1);
            if (start == std::string::npos || end == std::string::npos)
                continue;
            const auto target = record.bytes.substr (start + 1, end - start - 1);
            if (target.rfind ("/dinfo", 0) == 0 || target.rfind ("/knob?", 0) == 0)
                seen.push_back (described (target, restored));
        }
        return seen;
    }

    // An instance following the unit, and a session of it saved with Input
    // 100 and Threshold 150 (and the controls of `alsoSaved` at theirs),
    // which the instance has left for 40 and 60.
    void followAndSave (std::unique_ptr<PluginProcessor>& processor, juce::MemoryBlock& session,
                        const std::map<int, int>& alsoSaved = {})
    {
        processor = makeProcessor();
        openEditorOnce (*processor);
        ASSERT_TRUE (waitForAdoption (*processor));
        ASSERT_TRUE (waitUntilFollowing (*processor));
        ASSERT_NO_FATAL_FAILURE (setAndSave (*processor, session, alsoSaved));
    }

    void setAndSave (PluginProcessor& processor, juce::MemoryBlock& session, std::map<int, int> values)
    {
        values[2] = 100;
        values[8] = 150;
        for (const auto& [number, value] : values)
            setPlain (processor, juce::String (number).toRawUTF8(), (float) value);
        for (const auto& [number, value] : values)
            ASSERT_TRUE (waitForUnitKnob (number, value)) << number << ": " << unitKnob (number);
        processor.getStateInformation (session);
        setPlain (processor, "2", 40.0f);
        setPlain (processor, "8", 60.0f);
        ASSERT_TRUE (waitForUnitKnob (2, 40) && waitForUnitKnob (8, 60));
        pumpMessages (500);
    }

    const std::map<int, std::string> restoredValues { { 2, "100" }, { 8, "150" } };
};

class KeepingTheUnitThroughARestore : public KeepingTheUnitRestoring, public ::testing::WithParamInterface<RestoreMeeting>
{
};
} // namespace

// The host restores a session of this unit on its message thread while the
// instance follows the unit, as an A/B compare does. Whatever the unit turns
// out to be, the restored values stand when the call returns, and nothing is
// sent before the unit has been asked: one check, then one request with every
// value (the instance's serial number is the session's, so the restore pushes
// all, and the changes go along in the same request).
TEST_P (KeepingTheUnitThroughARestore, SendsWhatTheUnitsAnswerCallsFor)
{
    const auto& meeting = GetParam();
    std::unique_ptr<PluginProcessor> processor;
    juce::MemoryBlock session;
    ASSERT_NO_FATAL_FAILURE (followAndSave (processor, session));

    if (*meeting.unitCommand != '\0')
    {
        ASSERT_TRUE (unit->ok (meeting.unitCommand));
    }
    ASSERT_TRUE (unit->clearRecords());

    processor->setStateInformation (session.getData(), (int) session.getSize());
    EXPECT_FLOAT_EQ (plainValue (*processor, "2"), 100.0f);
    EXPECT_FLOAT_EQ (plainValue (*processor, "8"), 150.0f);

    pumpUntil ([&] { return requestsSince (restoredValues).size() >= meeting.requests.size(); }, 20000);
    pumpMessages (1500);
    EXPECT_EQ (requestsSince (restoredValues), meeting.requests);
    EXPECT_FLOAT_EQ (plainValue (*processor, "2"), 100.0f);
    EXPECT_FLOAT_EQ (plainValue (*processor, "8"), 150.0f);
    EXPECT_EQ (QrvTest::internalsOf (*processor).restoresPending().load(), 0);
    EXPECT_FALSE (QrvTest::internalsOf (*processor).pendingResync());
    EXPECT_FALSE ((bool) processor->getValueTreeState().state[QRV::PLUGIN_INIT]);
}

// The same restore of a session saved with Dual Mono off, Attack 200 and
// Attack2 50; while it waits for the unit's answer, the user switches Dual
// Mono on at once, as the editor's switch does, and then turns Output2. The
// copy is made over the restored values and goes with them by the answer:
// the restore's requests are as above, and every value the unit gets for
// channel two is channel one's or the user's, with Dual Mono on.
TEST_P (KeepingTheUnitThroughARestore, DualMonoSwitchedOnDuringTheWaitCopiesChannelOne)
{
    const auto& meeting = GetParam();
    std::unique_ptr<PluginProcessor> processor;
    juce::MemoryBlock session;
    ASSERT_NO_FATAL_FAILURE (followAndSave (processor, session, { { 0, 200 }, { 15, 50 } }));
    ASSERT_FALSE (QrvTest::internalsOf (*processor).dualMono().load());

    // The answer comes well after the copy, which is made 100 ms after the switch.
    ASSERT_TRUE (unit->ok ("delay 1000"));
    if (*meeting.unitCommand != '\0')
    {
        ASSERT_TRUE (unit->ok (meeting.unitCommand));
    }
    ASSERT_TRUE (unit->clearRecords());

    processor->setStateInformation (session.getData(), (int) session.getSize());
    setPlain (*processor, "22", 1.0f);
    pumpMessages (300);
    ASSERT_GT (QrvTest::internalsOf (*processor).restoresPending().load(), 0);
    EXPECT_FLOAT_EQ (plainValue (*processor, "15"), 200.0f);
    setPlain (*processor, "18", 77.0f);

    // Channel two at channel one's values (Attack, Input, Threshold), the
    // switch, and the user's Output2.
    const std::map<int, std::string> expected { { 0, "200" }, { 15, "200" }, { 2, "100" }, { 17, "100" },
                                                { 8, "150" }, { 19, "150" }, { 22, "1" },  { 18, "77" } };
    const auto pushed = [&] {
        const auto requests = requestsSince (expected);
        return std::find (requests.begin(), requests.end(), "/knob? all") != requests.end();
    };
    pumpUntil (pushed, 20000);
    pumpMessages (1500);

    const auto requests = requestsSince (expected);
    std::vector<std::string> restores;
    std::copy_if (requests.begin(), requests.end(), std::back_inserter (restores),
                  [] (const std::string& request) { return request == "/dinfo" || request == "/knob? all"; });
    EXPECT_EQ (restores, meeting.requests) << ::testing::PrintToString (requests);
    for (const auto& [number, value] : expected)
    {
        EXPECT_FALSE (knobValuesSent (number).empty()) << number;
        for (const auto& sent : knobValuesSent (number))
            EXPECT_EQ (sent, value) << "control " << number;
        EXPECT_FLOAT_EQ (plainValue (*processor, juce::String (number).toRawUTF8()), std::stof (value)) << number;
    }
    EXPECT_TRUE (QrvTest::internalsOf (*processor).dualMono().load());
    EXPECT_EQ (QrvTest::internalsOf (*processor).restoresPending().load(), 0);
    EXPECT_FALSE (QrvTest::internalsOf (*processor).pendingResync());
}

INSTANTIATE_TEST_SUITE_P (
    Meetings, KeepingTheUnitThroughARestore,
    ::testing::Values (RestoreMeeting { "AnswersAndMatches", "", { "/dinfo", "/knob? all" } },
                       RestoreMeeting { "DoesNotAnswer", "silent all", { "/dinfo", "/knob? all" } },
                       RestoreMeeting { "AnotherUnit", "serial VM20250002", { "/dinfo", "/knob? all" } }),
    [] (const auto& row) { return std::string (row.param.name); });

// The user turns Input while the restore (of a session that names no unit,
// so nothing is pushed) waits for a unit that doesn't answer: the turn goes
// out at once, and the restore's own Input, older than the turn, never
// follows it to undo it at the unit.
TEST_F (KeepingTheUnitRestoring, AChangeMadeWhileTheRestoreWaitsIsNotUndone)
{
    std::unique_ptr<PluginProcessor> processor;
    juce::MemoryBlock saved;
    ASSERT_NO_FATAL_FAILURE (followAndSave (processor, saved));
    auto xml = QRV::SessionState::xmlFromBlob (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    xml->removeAttribute (QRV::SERIAL.toString());
    juce::MemoryBlock session;
    juce::AudioProcessor::copyXmlToBinary (*xml, session);
    ASSERT_TRUE (unit->ok ("silent all"));
    ASSERT_TRUE (unit->clearRecords());

    processor->setStateInformation (session.getData(), (int) session.getSize());
    ASSERT_TRUE (pumpUntil ([&] { return ! requestsSince (restoredValues).empty(); }, streamTimeoutMs));
    ASSERT_GT (QrvTest::internalsOf (*processor).restoresPending().load(), 0);
    setPlain (*processor, "2", 77.0f);

    // The restore's changes go once the check has failed; which of the
    // values it left as they were go too depends on what the host was told
    // before, so only Input and Threshold are looked at.
    pumpUntil ([&] { return knobRequests (8) > 0; }, 20000);
    pumpMessages (1500);
    const auto requests = requestsSince (restoredValues);
    ASSERT_EQ (requests.size(), 3u) << ::testing::PrintToString (requests);
    EXPECT_EQ (requests[0], "/dinfo");
    EXPECT_EQ (requests[1], "/knob? 2=77");
    EXPECT_EQ (knobValuesSent (2), (std::vector<std::string> { "77" }));
    EXPECT_EQ (knobValuesSent (8), (std::vector<std::string> { "150" }));
    EXPECT_FLOAT_EQ (plainValue (*processor, "2"), 77.0f);
    EXPECT_FLOAT_EQ (plainValue (*processor, "8"), 150.0f);
    EXPECT_EQ (QrvTest::internalsOf (*processor).restoresPending().load(), 0);
}

// The host's automation switches Dual Mono on from a thread of its own while
// the restore (of a session saved with Dual Mono off, Attack 200 and Attack2
// 50) waits for the unit's answer. The switch waits with the restore's
// changes; delivered by the answer, it copies channel one as it does without
// a restore, and the unit and the instance end with channel two at channel
// one's values.
TEST_F (KeepingTheUnitRestoring, DualMonoAutomatedDuringTheWaitCopiesChannelOne)
{
    std::unique_ptr<PluginProcessor> processor;
    juce::MemoryBlock session;
    ASSERT_NO_FATAL_FAILURE (followAndSave (processor, session, { { 0, 200 }, { 15, 50 } }));

    processor->setStateInformation (session.getData(), (int) session.getSize());
    std::thread host ([&] { setPlain (*processor, "22", 1.0f); });
    host.join();
    ASSERT_GT (QrvTest::internalsOf (*processor).restoresPending().load(), 0);

    const std::map<int, int> expected { { 0, 200 }, { 15, 200 }, { 2, 100 }, { 17, 100 },
                                        { 8, 150 }, { 19, 150 }, { 22, 1 } };
    const auto copied = [&] {
        const auto knobs = unit->knobs();
        for (const auto& [number, value] : expected)
            if (knobs[(size_t) number] != value
                || plainValue (*processor, juce::String (number).toRawUTF8()) != (float) value)
                return false;
        return true;
    };
    EXPECT_TRUE (pumpUntil (copied, 20000))
        << "Attack2 " << unitKnob (15) << " at the unit, " << plainValue (*processor, "15") << " in the instance";
    pumpMessages (1500);
    EXPECT_TRUE (copied());
    EXPECT_TRUE (QrvTest::internalsOf (*processor).dualMono().load());
}

// Two instances on one unit, which goes away; the host restores the first
// from a thread of its own meanwhile, the address kept, so its push is owed.
// The unit comes back at the same address with knobs of its own, which the
// second instance takes from its reports and hands on. The restored instance
// keeps its values until its push; then the unit and the second instance
// follow them.
TEST_F (KeepingTheUnitRestoring, AnOwedPushKeepsTheRestoredValuesOverTheOtherInstance)
{
    ASSERT_TRUE (unit->ok ("controller 10.201.1.1"));
    auto restored = makeProcessor();
    auto other = makeProcessor();
    for (auto* processor : { restored.get(), other.get() })
    {
        QrvTest::internalsOf (*processor).editorOpenedOnce().store (true);
        QrvTest::internalsOf (*processor).savedSerial() = serialA;
    }
    ASSERT_TRUE (pumpUntil ([&] { return isAdopted (*restored) && isAdopted (*other); }, adoptionTimeoutMs));
    ASSERT_TRUE (waitUntilFollowing (*restored));
    ASSERT_TRUE (waitUntilFollowing (*other));
    juce::MemoryBlock session;
    ASSERT_NO_FATAL_FAILURE (setAndSave (*restored, session, {}));

    const auto at = [&] (PluginProcessor& processor, float input, float threshold) {
        return plainValue (processor, "2") == input && plainValue (processor, "8") == threshold;
    };
    // One absence and return of the unit; gives whether the second instance
    // took the unit's own knobs before the push, as the case is about. The
    // two instances search in turn, and when the restored one finds the unit
    // first there is nothing to hand on: the unit goes and comes once more.
    const auto goneAndBack = [&] {
        // The unit goes; both instances keep its address.
        unit.reset();
        if (! pumpUntil ([&] { return ! isBoundTo (*restored, unitAddress) && ! isBoundTo (*other, unitAddress); },
                         (int) QRV::UDPReceiver::heartbeatTimeoutMs + 8000))
        {
            ADD_FAILURE() << "the instances kept the unit";
            return true;
        }
        EXPECT_TRUE (restored->getValueTreeState().state[QRV::DEVICE_IP] == unitAddress);

        std::thread host ([&] { restored->setStateInformation (session.getData(), (int) session.getSize()); });
        host.join();
        EXPECT_TRUE (pumpUntil ([&] { return QrvTest::internalsOf (*restored).restoresPending().load() == 0; }, 20000));
        EXPECT_TRUE (QrvTest::internalsOf (*restored).pendingResync());

        // Back, with its own knobs, streaming to this host before anyone asks it.
        unit = network.startUnit ("far", { "--address", unitAddress.toStdString(), "--serial", serialA.toStdString(),
                                           "--controller", "10.201.1.1", "--no-stream" });
        if (unit == nullptr || ! (unit->ok ("set 2 10") && unit->ok ("set 8 20") && unit->ok ("stream on")))
        {
            ADD_FAILURE() << "the unit did not come back";
            return true;
        }

        bool overwrittenBeforeThePush = false, otherTookTheUnits = false;
        const auto settled = [&] {
            const bool pushOwed = QrvTest::internalsOf (*restored).pendingResync();
            overwrittenBeforeThePush = overwrittenBeforeThePush || (pushOwed && ! at (*restored, 100.0f, 150.0f));
            otherTookTheUnits = otherTookTheUnits || at (*other, 10.0f, 20.0f);
            return unitKnob (2) == 100 && unitKnob (8) == 150 && at (*restored, 100.0f, 150.0f)
                   && at (*other, 100.0f, 150.0f);
        };
        EXPECT_TRUE (pumpUntil (settled, movedAdoptionTimeoutMs))
            << "unit " << unitKnob (2) << "/" << unitKnob (8) << ", restored " << plainValue (*restored, "2") << "/"
            << plainValue (*restored, "8") << ", other " << plainValue (*other, "2") << "/" << plainValue (*other, "8");
        pumpMessages (1500);
        EXPECT_TRUE (settled());
        EXPECT_FALSE (overwrittenBeforeThePush);
        EXPECT_FALSE (QrvTest::internalsOf (*restored).pendingResync());
        return otherTookTheUnits;
    };
    bool handedOn = false;
    for (int round = 0; round < 3 && ! handedOn && ! HasFailure(); ++round)
        handedOn = goneAndBack();
    EXPECT_TRUE (handedOn) << "the second instance never took the unit's own knobs before the push";
}
