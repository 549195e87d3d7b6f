// The host's message thread while the unit goes away, the user connects to
// an address nobody answers at, or the host restores a state meanwhile: an instance with its editor open in a
// window, as a host shows it, a timer of the host's own ticking beside it,
// and the simulated unit on a far host joined by a veth pair. A unit that is
// gone costs every probe and request its whole time-out; the host must keep
// drawing and answering all the while.
#include <gtest/gtest.h>

#include "SimulatedUnitControl.h"
#include "base/Identifiers.h"
#include "gui/InfoWindowContent.h"
#include "gui/WrappedVLMEditor.h"
#include "link/UDPReceiver.h"
#include "processor/PluginProcessor.h"
#include "support/DeviceMenuPick.h"
#include "support/FarUnit.h"
#include "support/MessageLoop.h"
#include "support/MessageThreadGap.h"
#include "support/PluginProcessorTestAccess.h"
#include "support/TestNetwork.h"

#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

using QRV::PluginProcessor;
using QrvTest::pumpMessages;
using QrvTest::pumpUntil;

namespace
{
const std::string nearCidr = "10.201.1.1/24";
const juce::String unitAddress = "10.201.1.2";
const juce::String serial = "VM20250001";
// On the unit's subnet, where nobody answers: a unit unplugged. Each probe
// waits for the address to be resolved, or for its time-out.
const juce::String deadAddress = "10.201.1.9";

constexpr int adoptionTimeoutMs = 20000;
constexpr int streamTimeoutMs = 5000;
// The heartbeat's time-out, then up to three probes of 5 s of the address.
constexpr int goneTimeoutMs = (int) QRV::UDPReceiver::heartbeatTimeoutMs + 3 * 5000 + 5000;
// Six attempts, each up to its 5 s probe, 500 ms apart.
constexpr int retriesTimeoutMs = 6 * 5000 + 5 * 500 + 5000;

// What the host lives with: a few hundred milliseconds, measured by the
// benchmark. The bound leaves room for a loaded two-core test machine (474 ms
// seen there) and is still a third of the shortest probe a blocked thread
// would wait for (about 3 s for an address nobody holds).
constexpr double longestGapAllowedMs = 1000.0;

class HostKeepsRunning : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE (QrvTest::startStreamingFarUnit (network, nearCidr, unitAddress.toStdString(),
                                                                 serial.toStdString(), unit));
        ASSERT_TRUE (settingsFolder.createDirectory());
    }

    void TearDown() override
    {
        closeEditor();
        processor.reset();
        pumpMessages (50);
        settingsFolder.deleteRecursively();
    }

    // The instance with its editor in a window of its own, as a host opens it.
    void openInstance()
    {
        processor = std::make_unique<PluginProcessor>();
        state().setProperty (QRV::APPDATA_PATH, settingsFolder.getFullPathName(), nullptr);
        editor.reset (processor->createEditor());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
    }

    void closeEditor()
    {
        if (editor == nullptr)
            return;
        processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    juce::ValueTree& state() { return processor->getValueTreeState().state; }
    VLMEditor& panel() { return dynamic_cast<WrappedVLMEditor&> (*editor).getPanel(); }

    bool isStreaming()
    {
        return (bool) state()[QRV::CONNECTION] && state()[QRV::DEVICE_IP].toString() == unitAddress
               && (bool) state()[QRV::UDP_CONNECTED]
               && state()[QRV::UDP_CONNECTION_REASON].toString() == QRV::UDPReceiver::reasonReceiving;
    }

    // The unit unplugged: its program ends and its address is gone.
    bool unplugUnit()
    {
        unit.reset();
        return network.runInHost ("far", [] {
            return QrvTest::TestNetwork::run ({ "ip", "addr", "del", unitAddress.toStdString() + "/24", "dev", "far0" });
        });
    }

    // With the host's timer ticking, does `action` (what the user does, on
    // the message thread) and runs the message loop until `condition`
    // holds; the longest gap between the timer's ticks, the action's own
    // time included.
    double longestGapUntil (const std::function<bool()>& condition, int timeoutMs, const char* what,
                            const std::function<void()>& action = [] {})
    {
        const QrvTest::MessageThreadGap gap;
        const auto start = std::chrono::steady_clock::now();
        action();
        reached = pumpUntil (condition, timeoutMs);
        const auto longest = gap.longestMs();
        std::cout << "[          ] " << what << ": longest gap " << (int) longest << " ms over "
                  << std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count()
                  << " ms (" << gap.ticks() << " ticks)" << std::endl;
        return longest;
    }

    // The "No device" message the editor shows when no attempt got through.
    juce::String noDeviceMessage()
    {
        auto* window = panel().infoWindow.getComponent();
        if (window == nullptr || window->getName() != "No device")
            return {};
        auto* content = dynamic_cast<InfoWindowContent*> (window->getContentComponent());
        return content != nullptr ? content->getMessage() : juce::String();
    }

    QrvTest::TestNetwork network;
    std::unique_ptr<SimUnit::SimulatedUnitControl> unit;
    std::unique_ptr<PluginProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool reached = false;
    const juce::File settingsFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                          .getChildFile ("qrv-host-keeps-running-" + juce::String (juce::Random::getSystemRandom().nextInt64()));
};
} // namespace

// The unit unplugged while it streams: the heartbeat runs out, the instance
// probes the address, reads nothing, marks itself disconnected and searching
// and starts looking for the unit again.
TEST_F (HostKeepsRunning, WhileTheUnitGoesAway)
{
    ASSERT_NO_FATAL_FAILURE (openInstance());
    ASSERT_TRUE (pumpUntil ([&] { return isStreaming(); }, adoptionTimeoutMs));

    bool unplugged = false;
    const auto longest = longestGapUntil (
        [&] { return ! (bool) state()[QRV::CONNECTION] && (bool) state()[QRV::DEVICE_FINDER_SEARCHING]; },
        goneTimeoutMs, "unit gone", [&] { unplugged = unplugUnit(); });
    ASSERT_TRUE (unplugged);
    EXPECT_TRUE (reached) << "still connected after " << goneTimeoutMs << " ms";
    EXPECT_LT (longest, longestGapAllowedMs);

    // The searches that follow find nothing, and hold nothing up either.
    EXPECT_LT (longestGapUntil ([] { return false; }, 6000, "searching for the gone unit"), longestGapAllowedMs);
    EXPECT_FALSE ((bool) state()[QRV::CONNECTION]);
}

namespace
{
// How the user names the address: typed in "Set IP Manually", or picked from
// "Change Device" among the units a search listed earlier.
struct AddressChoice
{
    const char* name;
    bool picked;
};

void PrintTo (const AddressChoice& choice, std::ostream* os) { *os << choice.name; }

class HostKeepsRunningWhileConnecting : public HostKeepsRunning, public ::testing::WithParamInterface<AddressChoice>
{
protected:
    void chooseDeadAddress()
    {
        if (! GetParam().picked)
        {
            panel().applyManualIp (deadAddress);
            return;
        }
        QrvTest::pickFromDeviceMenu (state(), panel(), deadAddress, "VM20259999");
    }
};
} // namespace

// Connected to the unit, the user chooses an address nobody answers at: the
// attempts fail, the editor says so, and the host has run on meanwhile.
TEST_P (HostKeepsRunningWhileConnecting, ToAnAddressThatDoesNotAnswer)
{
    ASSERT_NO_FATAL_FAILURE (openInstance());
    ASSERT_TRUE (pumpUntil ([&] { return isStreaming(); }, adoptionTimeoutMs));

    const auto longest = longestGapUntil ([&] { return noDeviceMessage().isNotEmpty(); }, retriesTimeoutMs,
                                          GetParam().picked ? "picked address" : "typed address",
                                          [&] { chooseDeadAddress(); });
    EXPECT_TRUE (reached) << "no \"No device\" message";
    EXPECT_EQ (noDeviceMessage(), "No device responded at " + deadAddress + ".\nStaying on the current device.");
    EXPECT_LT (longest, longestGapAllowedMs);
}

INSTANTIATE_TEST_SUITE_P (Choices, HostKeepsRunningWhileConnecting,
                          ::testing::Values (AddressChoice { "Typed", false }, AddressChoice { "Picked", true }),
                          [] (const auto& row) { return std::string (row.param.name); });

// No unit on the network at all: the typed address is tried six times, 500 ms
// apart, each try waiting out its probe, while the host's timer ticks on.
TEST_F (HostKeepsRunning, WhileTheAddressEntryRetries)
{
    ASSERT_TRUE (unplugUnit());
    ASSERT_NO_FATAL_FAILURE (openInstance());
    pumpMessages (1000);

    const auto start = std::chrono::steady_clock::now();
    const auto longest = longestGapUntil ([&] { return noDeviceMessage().isNotEmpty(); }, retriesTimeoutMs,
                                          "address entry retries", [&] { panel().applyManualIp (deadAddress); });
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE (reached) << "no \"No device\" message";
    EXPECT_LT (longest, longestGapAllowedMs);
    // Six attempts with the pauses between them, not one.
    EXPECT_GE (elapsed, 5 * 500);
    EXPECT_TRUE (state()[QRV::DEVICE_IP].toString().isEmpty());
}

// The editor closes while an attempt waits for its probe: the attempt goes
// with it, and its failure doesn't unbind the unit later.
TEST_F (HostKeepsRunning, AnAttemptUnderWayGoesWithTheEditor)
{
    ASSERT_NO_FATAL_FAILURE (openInstance());
    ASSERT_TRUE (pumpUntil ([&] { return isStreaming(); }, adoptionTimeoutMs));

    panel().applyManualIp (deadAddress);
    closeEditor();
    pumpMessages (8000);
    EXPECT_EQ (state()[QRV::DEVICE_IP].toString(), unitAddress);
    EXPECT_TRUE ((bool) state()[QRV::CONNECTION]);
}

// Destroyed while its probe of the gone unit waits: the instance goes at once.
TEST_F (HostKeepsRunning, AnInstanceWaitingOnAGoneUnitIsDestroyedPromptly)
{
    ASSERT_NO_FATAL_FAILURE (openInstance());
    ASSERT_TRUE (pumpUntil ([&] { return isStreaming(); }, adoptionTimeoutMs));
    ASSERT_TRUE (unplugUnit());
    ASSERT_TRUE (pumpUntil ([&] { return ! (bool) state()[QRV::UDP_CONNECTED]; }, goneTimeoutMs));
    closeEditor(); // as a host does first
    pumpMessages (500);
    ASSERT_TRUE ((bool) state()[QRV::CONNECTION]); // the probes still wait

    const auto start = std::chrono::steady_clock::now();
    processor.reset();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
    EXPECT_LT (elapsed, 2000);

    // Whatever was posted before the jobs ended finds no instance.
    pumpMessages (500);
}

namespace
{
// Where the host calls the state restore from: its message thread (an A/B
// compare, its own preset list, undo), or a thread of its own.
struct RestoreCall
{
    const char* name;
    bool fromAnotherThread;
};

void PrintTo (const RestoreCall& call, std::ostream* os) { *os << call.name; }

// The host's restores of the instance's state.
class HostRestoring : public HostKeepsRunning
{
protected:
    static float plainValue (PluginProcessor& p, const char* id) { return p.getValueTreeState().getRawParameterValue (id)->load(); }

    void setPlain (const char* id, float value)
    {
        auto* parameter = processor->getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // The restore, as the host calls it; the values are read back as soon as
    // it returns, on the calling thread.
    void restore (const juce::MemoryBlock& session)
    {
        processor->setStateInformation (session.getData(), (int) session.getSize());
        valueReadBack = plainValue (*processor, "2");
        returned = true;
    }

    std::atomic<bool> returned { false };
    std::atomic<float> valueReadBack { -1.0f };
};

class HostKeepsRunningThroughARestore : public HostRestoring, public ::testing::WithParamInterface<RestoreCall>
{
};
} // namespace

// The unit is gone (unplugged, or renumbered) and the instance still holds
// its address; the host restores the instance's own state. The restore's
// values are in place when the call returns, its question to the unit waits
// out its time-outs off the host's threads, and the host runs on meanwhile.
TEST_P (HostKeepsRunningThroughARestore, WhileTheUnitIsAway)
{
    ASSERT_NO_FATAL_FAILURE (openInstance());
    ASSERT_TRUE (pumpUntil ([&] { return isStreaming(); }, adoptionTimeoutMs));
    setPlain ("2", 100.0f);
    juce::MemoryBlock session;
    processor->getStateInformation (session);
    setPlain ("2", 40.0f);

    ASSERT_TRUE (unplugUnit());
    ASSERT_TRUE (pumpUntil ([&] { return ! (bool) state()[QRV::CONNECTION]; }, goneTimeoutMs));
    ASSERT_EQ (state()[QRV::DEVICE_IP].toString(), unitAddress);

    std::thread host;
    const auto restored = [&] { return returned.load() && QrvTest::internalsOf (*processor).restoresPending().load() == 0; };
    const auto longest = longestGapUntil (restored, goneTimeoutMs, GetParam().fromAnotherThread ? "restore on a host thread" : "restore on the message thread", [&] {
        if (GetParam().fromAnotherThread)
            host = std::thread ([&] { restore (session); });
        else
            restore (session);
    });
    if (host.joinable())
        host.join();

    EXPECT_TRUE (reached) << "the restore did not end within " << goneTimeoutMs << " ms";
    EXPECT_LT (longest, longestGapAllowedMs);
    EXPECT_FLOAT_EQ (valueReadBack.load(), 100.0f);
    EXPECT_FLOAT_EQ (plainValue (*processor, "2"), 100.0f);
    EXPECT_TRUE (QrvTest::internalsOf (*processor).initialised().load());
}

INSTANTIATE_TEST_SUITE_P (Calls, HostKeepsRunningThroughARestore,
                          ::testing::Values (RestoreCall { "OnTheMessageThread", false }, RestoreCall { "FromAnotherThread", true }),
                          [] (const auto& row) { return std::string (row.param.name); });

namespace
{
class HostKeepsRunningWithTheUnitAway : public HostRestoring
{
protected:
    // The unit streams and a state is saved with Input at each value given,
    // then the unit goes and the instance keeps its address.
    void SetUpAway (std::initializer_list<std::pair<float, juce::MemoryBlock*>> sessions)
    {
        ASSERT_NO_FATAL_FAILURE (openInstance());
        ASSERT_TRUE (pumpUntil ([&] { return isStreaming(); }, adoptionTimeoutMs));
        for (const auto& [input, session] : sessions)
        {
            setPlain ("2", input);
            processor->getStateInformation (*session);
        }
        setPlain ("2", 40.0f);
        ASSERT_TRUE (unplugUnit());
        ASSERT_TRUE (pumpUntil ([&] { return ! (bool) state()[QRV::CONNECTION]; }, goneTimeoutMs));
        ASSERT_EQ (state()[QRV::DEVICE_IP].toString(), unitAddress);
    }

    int restoresPending() { return QrvTest::internalsOf (*processor).restoresPending().load(); }
};
} // namespace

// The host restores twice while the first restore still waits for the gone
// unit (an A/B compare clicked twice): the later values stand, the earlier
// restore's answer is dropped and the later one's ends the wait, once.
TEST_F (HostKeepsRunningWithTheUnitAway, ANewerRestoreSupersedesOneThatWaits)
{
    juce::MemoryBlock first, second;
    ASSERT_NO_FATAL_FAILURE (SetUpAway ({ { 100.0f, &first }, { 50.0f, &second } }));

    const auto longest = longestGapUntil ([&] { return restoresPending() == 0; }, goneTimeoutMs, "two restores", [&] {
        restore (first);
        pumpMessages (300);
        restore (second);
    });
    EXPECT_TRUE (reached);
    EXPECT_LT (longest, longestGapAllowedMs);
    pumpMessages (6000); // the earlier question's time-outs, had it not been cut short
    EXPECT_EQ (restoresPending(), 0);
    EXPECT_FLOAT_EQ (plainValue (*processor, "2"), 50.0f);
}

// The host closes the instance while its restore waits for the gone unit:
// the instance goes at once, and the answer finds nobody.
TEST_F (HostKeepsRunningWithTheUnitAway, AnInstanceWhoseRestoreWaitsIsDestroyedPromptly)
{
    juce::MemoryBlock session;
    ASSERT_NO_FATAL_FAILURE (SetUpAway ({ { 100.0f, &session } }));
    restore (session);
    pumpMessages (300);
    ASSERT_GT (restoresPending(), 0);
    closeEditor();

    const auto start = std::chrono::steady_clock::now();
    processor.reset();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
    EXPECT_LT (elapsed, 2000);
    pumpMessages (500);
}
