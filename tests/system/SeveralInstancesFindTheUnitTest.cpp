// Several instances in one host process finding a unit that none of them
// holds: each with its editor open in a window, as a host shows them, and the
// simulated unit on a far host joined by a veth pair. The instances share the
// discovery port; one of them at a time broadcasts, the others hear the unit
// once it streams to this host.
#include <gtest/gtest.h>

#include "SimulatedUnitControl.h"
#include "base/Identifiers.h"
#include "link/UDPReceiver.h"
#include "processor/PluginProcessor.h"
#include "gui/WrappedVLMEditor.h"
#include "support/ComponentSearch.h"
#include "support/DeviceMenuPick.h"
#include "support/FarUnit.h"
#include "support/MessageLoop.h"
#include "support/PluginProcessorTestAccess.h"
#include "support/TestNetwork.h"
#include "support/WindowView.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

using QRV::PluginProcessor;
using QrvTest::pumpMessages;
using QrvTest::pumpUntil;

namespace
{
const std::string nearCidr = "10.201.1.1/24";
const juce::String unitAddress = "10.201.1.2";
const juce::String serial = "VM20250001";

// What one instance alone is given, in a host window and in the tests of one
// instance: a search is a broadcast exchange plus HTTP requests, the timer
// starts one at most every 5 s; a unit moved away costs the search the
// probes of the address it had first.
constexpr int adoptionTimeoutMs = 20000;
constexpr int movedAdoptionTimeoutMs = 45000;
// An instance's destruction, as the host closes it, whatever it was doing.
constexpr long long promptMs = 2000;

const juce::String discardQuestionTitle = "Discard current settings?";

long long msSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
}

class SeveralInstancesFindTheUnit : public ::testing::Test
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
        for (size_t i = 0; i < instances.size(); ++i)
            closeInstance (i);
        instances.clear();
        pumpMessages (50);
        settingsFolder.deleteRecursively();
    }

    // Each instance's broadcasts as its own state shows them: BROADCAST turns
    // true as a pass begins and false as its exchanges end. One list for all
    // instances, in the order the message thread saw them. The ear also
    // notes when the instance's first finder search began.
    struct BroadcastEvent
    {
        size_t instance;
        bool broadcasting;
        bool connected; // the instance had a unit then
    };

    class BroadcastEar : private juce::ValueTree::Listener
    {
    public:
        BroadcastEar (juce::ValueTree& stateToWatch, size_t index, std::vector<BroadcastEvent>& eventList)
            : state (stateToWatch), instance (index), events (eventList)
        {
            state.addListener (this);
        }
        ~BroadcastEar() override { state.removeListener (this); }

        std::optional<std::chrono::steady_clock::time_point> finderBegan;

    private:
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
        {
            if (property == QRV::BROADCAST && tree == state)
                events.push_back ({ instance, (bool) state[QRV::BROADCAST], (bool) state[QRV::CONNECTION] });
            if (property == QRV::SEARCHING_DEVICE_NUMBER && tree == state && ! finderBegan)
                finderBegan = std::chrono::steady_clock::now();
        }

        juce::ValueTree& state;
        const size_t instance;
        std::vector<BroadcastEvent>& events;
    };

    struct Instance
    {
        std::unique_ptr<PluginProcessor> processor;
        std::unique_ptr<BroadcastEar> ear;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };

    // Made one after the other, each with its editor in a window of its own
    // at once: a host reopening a project with the plug-in windows open.
    // `prepare` sees each before its editor is made (a host's state restore).
    void openInstances (int count, const std::function<void (PluginProcessor&, int)>& prepare = {})
    {
        for (int i = 0; i < count; ++i)
        {
            Instance instance;
            instance.processor = std::make_unique<PluginProcessor>();
            auto& state = instance.processor->getValueTreeState().state;
            state.setProperty (QRV::APPDATA_PATH, settingsFolder.getFullPathName(), nullptr);
            if (prepare != nullptr)
                prepare (*instance.processor, i);
            instance.ear = std::make_unique<BroadcastEar> (state, instances.size(), broadcastEvents);
            instance.editor.reset (instance.processor->createEditorIfNeeded());
            ASSERT_NE (instance.editor, nullptr);
            instance.editor->setTopLeftPosition (40 + 60 * i, 40 + 40 * i);
            instance.editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            instance.editor->setVisible (true);
            instances.push_back (std::move (instance));
        }
    }

    // Its editor first, as a host does.
    void closeEditor (size_t index)
    {
        auto& instance = instances[index];
        if (instance.editor == nullptr)
            return;
        instance.processor->editorBeingDeleted (instance.editor.get());
        instance.editor.reset();
    }

    // The end of any pass it ran is noted.
    void destroyProcessor (size_t index)
    {
        auto& instance = instances[index];
        if (instance.processor == nullptr)
            return;
        instance.ear.reset();
        broadcastEvents.push_back ({ index, false, false });
        instance.processor.reset();
    }

    void closeInstance (size_t index)
    {
        closeEditor (index);
        destroyProcessor (index);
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

    static const juce::ValueTree& stateOf (const Instance& instance)
    {
        return instance.processor->getValueTreeState().state;
    }

    static bool isBoundTo (const Instance& instance, const juce::String& address)
    {
        const auto& state = stateOf (instance);
        return (bool) state[QRV::CONNECTION] && state[QRV::DEVICE_IP].toString() == address;
    }

    // Bound, its data port known, and the unit's stream coming in.
    static bool isStreaming (const Instance& instance, const juce::String& address)
    {
        const auto& state = stateOf (instance);
        return isBoundTo (instance, address) && (int) state[QRV::DEVICE_PORT] >= 1
               && ! (bool) state[QRV::DEVICE_FINDER_SEARCHING] && (bool) state[QRV::UDP_CONNECTED]
               && state[QRV::UDP_CONNECTION_REASON].toString() == QRV::UDPReceiver::reasonReceiving;
    }

    // The discovery datagrams the unit has received so far (the status's
    // last "discovery=", after its ports); -1 when it can't tell.
    int discoveryDatagrams()
    {
        const auto status = unit->command ("status");
        const auto at = status.rfind (" discovery=");
        return at == std::string::npos ? -1 : std::atoi (status.c_str() + at + 11);
    }

    // Runs the message loop until every instance streams from the unit at
    // `address`, printing when each got there. Until the first of them is
    // bound, no instance's sweep has begun: the unit's discovery datagrams
    // until then, in broadcastsBeforeTheFirst, are the searches' alone.
    bool waitUntilEveryInstanceStreams (const juce::String& address, int timeoutMs, const char* what)
    {
        const auto start = std::chrono::steady_clock::now();
        std::vector<long long> streamingAfterMs (instances.size(), -1);
        broadcastsBeforeTheFirst = -1;
        const auto everyOneStreams = [&] {
            bool anyBound = false, all = true;
            for (size_t i = 0; i < instances.size(); ++i)
            {
                anyBound = anyBound || isBoundTo (instances[i], address);
                if (streamingAfterMs[i] < 0 && isStreaming (instances[i], address))
                    streamingAfterMs[i] = std::chrono::duration_cast<std::chrono::milliseconds> (
                                              std::chrono::steady_clock::now() - start)
                                              .count();
                all = all && streamingAfterMs[i] >= 0;
            }
            // Read before the next turn of the loop, in which one may bind.
            if (! anyBound)
                broadcastsBeforeTheFirst = discoveryDatagrams();
            return all;
        };
        const auto reached = pumpUntil (everyOneStreams, timeoutMs);

        std::cout << "[          ] " << what << ", " << instances.size() << " instances streaming after";
        for (const auto ms : streamingAfterMs)
            std::cout << " " << ms << " ms";
        std::cout << " (broadcasts until the first was bound: " << broadcastsBeforeTheFirst << ")" << std::endl;
        return reached;
    }

    // The unit of the first two instances is switched off, they lose it, and
    // its DHCP server hands it `movedAddress` in place of its own meanwhile.
    void switchOffTheUnitAndGiveItsAddressAway (const std::string& movedAddress)
    {
        unit.reset();
        ASSERT_TRUE (pumpUntil ([&] { return ! (bool) stateOf (instances[0])[QRV::CONNECTION]
                                             && ! (bool) stateOf (instances[1])[QRV::CONNECTION]; },
                                (int) QRV::UDPReceiver::heartbeatTimeoutMs + 3 * 5000 + 5000));
        ASSERT_TRUE (QrvTest::moveFarAddress (network, unitAddress.toStdString(), movedAddress));
    }

    // Searches' passes (begun while the instance had no unit) begun while
    // another instance's search pass ran. The sweeps of instances that have
    // the unit are their own, and not taken in turns.
    int overlappingSearchBroadcasts() const
    {
        int overlaps = 0;
        std::set<size_t> running;
        for (const auto& event : broadcastEvents)
        {
            if (! event.broadcasting)
            {
                running.erase (event.instance);
                continue;
            }
            if (event.connected)
                continue;
            if (running.count (event.instance) == 0 && ! running.empty())
                ++overlaps;
            running.insert (event.instance);
        }
        return overlaps;
    }

    // The instances that broadcast while they had no unit (in a search, not
    // a sweep), from the event at `from` on.
    std::set<size_t> searchBroadcasters (size_t from = 0) const
    {
        std::set<size_t> broadcasters;
        for (auto i = from; i < broadcastEvents.size(); ++i)
            if (broadcastEvents[i].broadcasting && ! broadcastEvents[i].connected)
                broadcasters.insert (broadcastEvents[i].instance);
        return broadcasters;
    }

    // The instance whose pass runs now; none when no pass runs.
    std::optional<size_t> broadcastingNow() const
    {
        std::optional<size_t> running;
        for (const auto& event : broadcastEvents)
        {
            if (event.broadcasting)
                running = event.instance;
            else if (running == event.instance)
                running.reset();
        }
        return running;
    }

    // Waits for a pass to begin, from the event at `from` on, by one of
    // `candidates`; the first such instance.
    std::optional<size_t> waitForASearchBroadcastBy (const std::set<size_t>& candidates, size_t from, int timeoutMs)
    {
        std::optional<size_t> found;
        pumpUntil ([&] {
            for (const auto i : searchBroadcasters (from))
                if (candidates.count (i) > 0)
                    found = i;
            return found.has_value();
        }, timeoutMs);
        return found;
    }

    QrvTest::TestNetwork network;
    std::unique_ptr<SimUnit::SimulatedUnitControl> unit;
    std::vector<BroadcastEvent> broadcastEvents;
    std::vector<Instance> instances;
    int broadcastsBeforeTheFirst = -1;
    const juce::File settingsFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                          .getChildFile ("qrv-several-instances-"
                                                         + juce::String (juce::Random::getSystemRandom().nextInt64()));
};

struct MadeTogether
{
    const char* name;
    int count;
};

void PrintTo (const MadeTogether& row, std::ostream* os) { *os << row.name; }

class SeveralInstancesMadeTogether : public SeveralInstancesFindTheUnit,
                                     public ::testing::WithParamInterface<MadeTogether>
{
};
} // namespace

// None of them holds the unit, nor heard it stream: one broadcasts and finds
// it, the others hear its stream and take it too. The unit received the
// discovery datagram of that one search (one pass over the test network's
// one interface) before the first instance had it.
TEST_P (SeveralInstancesMadeTogether, EachIsConnectedAndStreaming)
{
    ASSERT_NO_FATAL_FAILURE (openInstances (GetParam().count));

    EXPECT_TRUE (waitUntilEveryInstanceStreams (unitAddress, adoptionTimeoutMs, "made together"));
    EXPECT_EQ (broadcastsBeforeTheFirst, 1);
    EXPECT_EQ (searchBroadcasters().size(), 1u);
    EXPECT_EQ (overlappingSearchBroadcasts(), 0);
    for (const auto& instance : instances)
        EXPECT_EQ (stateOf (instance)[QRV::SERIAL].toString(), serial);
}

INSTANTIATE_TEST_SUITE_P (Counts, SeveralInstancesMadeTogether,
                          ::testing::Values (MadeTogether { "Two", 2 }, MadeTogether { "Three", 3 }),
                          [] (const auto& row) { return std::string (row.param.name); });

// Two instances on the unit; it is switched off, its address goes, and it
// comes back with the same serial at an address its DHCP server handed out
// meanwhile. Both search; one broadcasts at a time, and both find it there.
TEST_F (SeveralInstancesFindTheUnit, BothFindTheUnitMovedToAnotherAddress)
{
    ASSERT_NO_FATAL_FAILURE (openInstances (2));
    ASSERT_TRUE (waitUntilEveryInstanceStreams (unitAddress, adoptionTimeoutMs, "made together"));

    const std::string movedAddress = "10.201.1.4";
    ASSERT_NO_FATAL_FAILURE (switchOffTheUnitAndGiveItsAddressAway (movedAddress));
    // Searches that find nothing meanwhile.
    pumpMessages ((int) PluginProcessor::reconnectIntervalMs + 1000);
    EXPECT_FALSE ((bool) stateOf (instances[0])[QRV::CONNECTION]);
    EXPECT_FALSE ((bool) stateOf (instances[1])[QRV::CONNECTION]);

    // From here on no sweep runs before an instance has the unit again.
    broadcastEvents.clear();
    ASSERT_NO_FATAL_FAILURE (QrvTest::startStreamingUnitOnFar (network, movedAddress, serial.toStdString(), unit));

    EXPECT_TRUE (waitUntilEveryInstanceStreams (movedAddress, movedAdoptionTimeoutMs, "moved"));
    EXPECT_EQ (broadcastsBeforeTheFirst, 1);
    EXPECT_FALSE (searchBroadcasters().empty());
    EXPECT_EQ (overlappingSearchBroadcasts(), 0);
    for (const auto& instance : instances)
        EXPECT_EQ (stateOf (instance)[QRV::SERIAL].toString(), serial);
}

// A unit that answers nothing: every search ends with nothing found, and the
// turn goes round. Whatever its holder does (the host destroys it, bypasses
// it, the user rescans it) the turn goes on to the others, one at a time,
// and an instance waiting for it is destroyed at once.
TEST_F (SeveralInstancesFindTheUnit, NoInstanceIsLockedOutOfTheTurn)
{
    // Long enough for a few searches: each broadcast waits a second for an
    // answer, a search that waited for the turn listens a round first.
    constexpr int turnTimeoutMs = 15000;
    const auto destroy = [&] (size_t index) {
        const auto start = std::chrono::steady_clock::now();
        destroyProcessor (index);
        return msSince (start);
    };

    ASSERT_TRUE (unit->ok ("silent all"));
    ASSERT_NO_FATAL_FAILURE (openInstances (4));
    ASSERT_TRUE (waitForASearchBroadcastBy ({ 0, 1, 2, 3 }, 0, turnTimeoutMs).has_value());
    const auto first = *searchBroadcasters().begin();
    EXPECT_TRUE (waitForASearchBroadcastBy ({ 0, 1, 2, 3 }, broadcastEvents.size(), turnTimeoutMs).has_value());
    EXPECT_GE (searchBroadcasters().size(), 2u) << "only instance " << first << " broadcast";

    // The host closes the windows (under wine each close waits for a window
    // manager that isn't there); the searches go on. One that waits for the
    // turn goes at once.
    for (size_t i = 0; i < instances.size(); ++i)
        closeEditor (i);
    ASSERT_TRUE (pumpUntil ([&] { return broadcastingNow().has_value(); }, turnTimeoutMs));
    const auto holder = *broadcastingNow();
    const auto waiting = (holder + 1) % instances.size();
    EXPECT_LT (destroy (waiting), promptMs);

    // The holder goes mid-broadcast: the others go on.
    ASSERT_TRUE (pumpUntil ([&] { return broadcastingNow().has_value(); }, turnTimeoutMs));
    const auto destroyed = *broadcastingNow();
    EXPECT_LT (destroy (destroyed), promptMs);
    std::set<size_t> left;
    for (size_t i = 0; i < instances.size(); ++i)
        if (instances[i].processor != nullptr)
            left.insert (i);
    ASSERT_EQ (left.size(), 2u);
    EXPECT_TRUE (waitForASearchBroadcastBy (left, broadcastEvents.size(), turnTimeoutMs).has_value());

    // The holder bypassed by the host: the other goes on, the bypassed one
    // searches no more until the bypass ends.
    ASSERT_TRUE (pumpUntil ([&] { return broadcastingNow().has_value(); }, turnTimeoutMs));
    const auto bypassed = *broadcastingNow();
    const auto other = *left.begin() == bypassed ? *left.rbegin() : *left.begin();
    hostBlock (*instances[bypassed].processor, true);
    pumpMessages (50);
    const auto bypassedFrom = broadcastEvents.size();
    EXPECT_TRUE (waitForASearchBroadcastBy ({ other }, bypassedFrom, turnTimeoutMs).has_value());
    EXPECT_TRUE (waitForASearchBroadcastBy ({ other }, broadcastEvents.size(), turnTimeoutMs).has_value());
    EXPECT_EQ (searchBroadcasters (bypassedFrom).count (bypassed), 0u);
    hostBlock (*instances[bypassed].processor, false);
    EXPECT_TRUE (waitForASearchBroadcastBy ({ bypassed }, broadcastEvents.size(), turnTimeoutMs).has_value());

    // The holder rescanned: its new search waits its turn like the other's.
    ASSERT_TRUE (pumpUntil ([&] { return broadcastingNow().has_value(); }, turnTimeoutMs));
    const auto rescanned = *broadcastingNow();
    const auto notRescanned = *left.begin() == rescanned ? *left.rbegin() : *left.begin();
    instances[rescanned].processor->rescanDevices();
    EXPECT_TRUE (waitForASearchBroadcastBy ({ notRescanned }, broadcastEvents.size(), turnTimeoutMs).has_value());
    EXPECT_TRUE (waitForASearchBroadcastBy ({ rescanned }, broadcastEvents.size(), turnTimeoutMs).has_value());

    EXPECT_EQ (overlappingSearchBroadcasts(), 0);
}

//==============================================================================
// Leaving a unit: what the user chooses supersedes the search under way, and
// nothing acts on a choice the user did not make.
namespace
{
const juce::String lostSerial = "VM20250009";
// On the far host's subnet with nobody there: every connect to it waits for
// its time-out, as to a unit that has gone with its address.
const juce::String goneAddress = "10.201.1.9";

// An instance that lost its unit: it holds that unit's settings and still
// names its address, as the stream's end leaves it.
void rememberTheLostUnit (PluginProcessor& processor, int)
{
    auto internals = QrvTest::internalsOf (processor);
    internals.savedSerial() = lostSerial;
    internals.savedDeviceIp() = goneAddress;
    auto& state = processor.getValueTreeState().state;
    state.setProperty (QRV::SERIAL, lostSerial, nullptr);
    state.setProperty (QRV::DEVICE_IP, goneAddress, nullptr);
}

enum class SearchPhase
{
    askingTheRememberedAddress, // its first road, before the finder
    inTheFindersPass,           // the finder probing the address it had
    waitingForTheTurn           // another instance's finder holds the turn
};

struct ChoiceDuringASearch
{
    const char* name;
    int instances;
    SearchPhase phase;
};

void PrintTo (const ChoiceDuringASearch& row, std::ostream* os) { *os << row.name; }

class LeavingASearch : public SeveralInstancesFindTheUnit, public ::testing::WithParamInterface<ChoiceDuringASearch>
{
protected:
    // Runs the message loop until a search is in `phase`; the instance the
    // user then chooses a unit in, or none.
    std::optional<size_t> reach (SearchPhase phase)
    {
        constexpr int phaseTimeoutMs = 20000;
        std::optional<size_t> finder;
        const auto someFinderBegan = [&] {
            for (size_t i = 0; i < instances.size(); ++i)
                if (instances[i].ear->finderBegan)
                    finder = i;
            return finder.has_value();
        };

        if (phase == SearchPhase::askingTheRememberedAddress)
        {
            if (! pumpUntil ([&] { return QrvTest::internalsOf (*instances[0].processor).reconnectInFlight().load(); },
                             phaseTimeoutMs))
                return {};
            pumpMessages (300);
            return instances[0].ear->finderBegan ? std::nullopt : std::optional<size_t> (0);
        }

        if (! pumpUntil (someFinderBegan, phaseTimeoutMs))
            return {};
        // Well inside the finder's probes of the address it had; the other
        // instance, as far on its way, listens while it waits for the turn.
        pumpMessages (500);
        if (phase == SearchPhase::inTheFindersPass)
            return finder;
        const auto waiting = (*finder + 1) % instances.size();
        return instances[waiting].ear->finderBegan ? std::nullopt : std::optional<size_t> (waiting);
    }
};
} // namespace

// The unit is lost and its search under way; the user picks the unit that
// streams from the device menu, and the host closes the plug-in a moment
// later. The search the choice superseded has
// stopped: the host's close is prompt, and it gave the process's search turn
// to the other instance at once.
TEST_P (LeavingASearch, TheHostClosesThePluginPromptlyAfterAUnitIsChosen)
{
    const auto& row = GetParam();
    ASSERT_NO_FATAL_FAILURE (openInstances (row.instances, rememberTheLostUnit));
    const auto chooser = reach (row.phase);
    ASSERT_TRUE (chooser.has_value());
    const auto other = (*chooser + 1) % instances.size();
    const bool otherWaitsForTheTurn = instances.size() > 1 && ! instances[other].ear->finderBegan;

    const auto chosen = std::chrono::steady_clock::now();
    auto* wrapped = dynamic_cast<WrappedVLMEditor*> (instances[*chooser].editor.get());
    ASSERT_NE (wrapped, nullptr);
    QrvTest::pickFromDeviceMenu (instances[*chooser].processor->getValueTreeState().state, wrapped->getPanel(),
                                 unitAddress, serial);
    EXPECT_TRUE (pumpUntil ([&] { return isBoundTo (instances[*chooser], unitAddress); }, adoptionTimeoutMs));
    pumpMessages (std::max (0, 1500 - (int) msSince (chosen)));

    if (otherWaitsForTheTurn && row.phase == SearchPhase::inTheFindersPass)
    {
        // The turn came to it once the holder's search was superseded: a
        // round of listening after it and its finder began.
        EXPECT_TRUE (pumpUntil ([&] { return instances[other].ear->finderBegan.has_value(); },
                                std::max (0, 4000 - (int) msSince (chosen))))
            << "the superseded search kept the turn";
    }

    closeEditor (*chooser);
    const auto closing = std::chrono::steady_clock::now();
    destroyProcessor (*chooser);
    EXPECT_LT (msSince (closing), promptMs);
}

INSTANTIATE_TEST_SUITE_P (
    Phases, LeavingASearch,
    ::testing::Values (ChoiceDuringASearch { "OneInstanceAskingTheRememberedAddress", 1, SearchPhase::askingTheRememberedAddress },
                       ChoiceDuringASearch { "OneInstanceInTheFindersPass", 1, SearchPhase::inTheFindersPass },
                       ChoiceDuringASearch { "TwoAskingTheRememberedAddress", 2, SearchPhase::askingTheRememberedAddress },
                       ChoiceDuringASearch { "TwoInTheFindersPass", 2, SearchPhase::inTheFindersPass },
                       ChoiceDuringASearch { "TwoWaitingForTheTurn", 2, SearchPhase::waitingForTheTurn }),
    [] (const auto& info) { return std::string (info.param.name); });

// Three units, an instance on each, the project saved with a value of its own
// in each; all three units off, the project reopened, the units on again at
// another value. Each instance gets its own unit back with the project's
// value: the units heard streaming here for the others are no reason to ask
// whether to discard the settings, and none of the questions stays.
TEST_F (SeveralInstancesFindTheUnit, AReopenedProjectPutsEachInstanceBackOnItsOwnUnit)
{
    const std::vector<juce::String> addresses { unitAddress, "10.201.1.3", "10.201.1.4" };
    const std::vector<juce::String> serials { serial, "VM20250002", "VM20250003" };
    const std::vector<int> values { 100, 120, 140 };
    std::vector<std::unique_ptr<SimUnit::SimulatedUnitControl>> units (3);
    units[0] = std::move (unit);
    for (size_t i = 1; i < units.size(); ++i)
    {
        ASSERT_TRUE (QrvTest::addFarAddress (network, addresses[i].toStdString()));
        ASSERT_NO_FATAL_FAILURE (QrvTest::startStreamingUnitOnFar (network, addresses[i].toStdString(),
                                                                   serials[i].toStdString(), units[i]));
    }

    // Each bound to its unit through the address window, and its value sent.
    std::vector<juce::MemoryBlock> sessions (3);
    ASSERT_NO_FATAL_FAILURE (openInstances (3));
    for (size_t i = 0; i < instances.size(); ++i)
        instances[i].processor->connectToDevice (addresses[i]);
    ASSERT_TRUE (pumpUntil ([&] {
        for (size_t i = 0; i < instances.size(); ++i)
            if (! isStreaming (instances[i], addresses[i]) || (bool) stateOf (instances[i])[QRV::PLUGIN_INIT])
                return false;
        return true;
    }, adoptionTimeoutMs));
    for (size_t i = 0; i < instances.size(); ++i)
    {
        auto* knob = instances[i].processor->getValueTreeState().getParameter ("0");
        knob->setValueNotifyingHost (knob->convertTo0to1 ((float) values[i]));
    }
    ASSERT_TRUE (pumpUntil ([&] {
        for (size_t i = 0; i < units.size(); ++i)
            if (units[i]->knob (0) != values[i])
                return false;
        return true;
    }, adoptionTimeoutMs));
    for (size_t i = 0; i < instances.size(); ++i)
        instances[i].processor->getStateInformation (sessions[i]);
    for (size_t i = 0; i < instances.size(); ++i)
        closeInstance (i);
    instances.clear();

    // The studio off; the project reopened, its instances looking in vain.
    for (auto& each : units)
        each.reset();
    ASSERT_NO_FATAL_FAILURE (openInstances (3, [&] (PluginProcessor& processor, int i) {
        processor.setStateInformation (sessions[(size_t) i].getData(), (int) sessions[(size_t) i].getSize());
    }));
    pumpMessages (3000);

    for (size_t i = 0; i < units.size(); ++i)
    {
        ASSERT_NO_FATAL_FAILURE (QrvTest::startStreamingUnitOnFar (network, addresses[i].toStdString(),
                                                                   serials[i].toStdString(), units[i]));
        ASSERT_TRUE (units[i]->ok ("set 0 7"));
    }

    const auto eachOnItsOwn = [&] {
        for (size_t i = 0; i < instances.size(); ++i)
            if (! isStreaming (instances[i], addresses[i]) || units[i]->knob (0) != values[i])
                return false;
        return true;
    };
    EXPECT_TRUE (pumpUntil (eachOnItsOwn, movedAdoptionTimeoutMs));
    // A question that came up while a unit was still off goes by itself.
    pumpMessages (2000);
    EXPECT_EQ (QrvTest::countViewableWindowsTitled (discardQuestionTitle), 0);
    for (size_t i = 0; i < instances.size(); ++i)
    {
        EXPECT_FALSE (QrvTest::internalsOf (*instances[i].processor).discardQuestionOpen()) << i;
        EXPECT_TRUE (isStreaming (instances[i], addresses[i])) << i;
        EXPECT_EQ (stateOf (instances[i])[QRV::SERIAL].toString(), serials[i]) << i;
        EXPECT_FLOAT_EQ (instances[i].processor->getValueTreeState().getRawParameterValue ("0")->load(),
                         (float) values[i])
            << i;
        EXPECT_EQ (units[i]->knob (0), values[i]) << i;
    }
}

// Two instances on the unit, and a third on another unit, which streams to
// this host for it all along. The first unit goes and comes back at another
// address: the other unit is heard but is neither of the two's, so they
// broadcast and find theirs as soon as with no other unit about.
TEST_F (SeveralInstancesFindTheUnit, BothFindTheUnitMovedWhileAnotherStreamsHereForAThird)
{
    ASSERT_NO_FATAL_FAILURE (openInstances (2));
    ASSERT_TRUE (waitUntilEveryInstanceStreams (unitAddress, adoptionTimeoutMs, "made together"));
    for (const auto& instance : instances)
        ASSERT_EQ (QrvTest::internalsOf (*instance.processor).savedSerial(), serial);

    const std::string otherAddress = "10.201.1.3";
    const juce::String otherSerial = "VM20250002";
    std::unique_ptr<SimUnit::SimulatedUnitControl> other;
    ASSERT_TRUE (QrvTest::addFarAddress (network, otherAddress));
    ASSERT_NO_FATAL_FAILURE (QrvTest::startStreamingUnitOnFar (network, otherAddress, otherSerial.toStdString(), other));
    ASSERT_NO_FATAL_FAILURE (openInstances (1, [&] (PluginProcessor& processor, int) {
        QrvTest::internalsOf (processor).savedSerial() = otherSerial;
        QrvTest::internalsOf (processor).savedDeviceIp() = otherAddress;
    }));
    auto& third = instances[2];
    ASSERT_TRUE (pumpUntil ([&] { return isStreaming (third, otherAddress); }, adoptionTimeoutMs));

    const std::string movedAddress = "10.201.1.4";
    ASSERT_NO_FATAL_FAILURE (switchOffTheUnitAndGiveItsAddressAway (movedAddress));
    pumpMessages ((int) PluginProcessor::reconnectIntervalMs + 1000);
    ASSERT_NO_FATAL_FAILURE (QrvTest::startStreamingUnitOnFar (network, movedAddress, serial.toStdString(), unit));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE (pumpUntil ([&] { return isStreaming (instances[0], movedAddress) && isStreaming (instances[1], movedAddress); },
                            movedAdoptionTimeoutMs));
    std::cout << "[          ] moved beside another unit, both streaming after " << msSince (start) << " ms" << std::endl;
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ (stateOf (instances[i])[QRV::SERIAL].toString(), serial) << i;
        EXPECT_EQ (QrvTest::internalsOf (*instances[i].processor).savedSerial(), serial) << i;
    }
    const auto& thirdState = stateOf (third);
    EXPECT_TRUE (isStreaming (third, otherAddress))
        << thirdState[QRV::DEVICE_IP].toString() << " connection " << (bool) thirdState[QRV::CONNECTION] << " port "
        << (int) thirdState[QRV::DEVICE_PORT] << " searching " << (bool) thirdState[QRV::DEVICE_FINDER_SEARCHING]
        << " udp " << (bool) thirdState[QRV::UDP_CONNECTED] << " " << thirdState[QRV::UDP_CONNECTION_REASON].toString();
    EXPECT_EQ (QrvTest::countViewableWindowsTitled (discardQuestionTitle), 0);
}

// One instance: its unit goes, "Connection lost" is up, and the search finds
// only another unit and would ask whether to discard the settings. The user
// picks that unit from the device menu before closing the notice: the
// question is moot, and never shows.
TEST_F (SeveralInstancesFindTheUnit, AQuestionAboutAUnitLeftByHandNeverOpens)
{
    ASSERT_NO_FATAL_FAILURE (openInstances (1));
    ASSERT_TRUE (waitUntilEveryInstanceStreams (unitAddress, adoptionTimeoutMs, "alone"));
    auto& processor = *instances[0].processor;
    ASSERT_EQ (QrvTest::internalsOf (processor).savedSerial(), serial);

    const std::string otherAddress = "10.201.1.3";
    const juce::String otherSerial = "VM20250002";
    std::unique_ptr<SimUnit::SimulatedUnitControl> other;
    ASSERT_TRUE (QrvTest::addFarAddress (network, otherAddress));
    ASSERT_NO_FATAL_FAILURE (QrvTest::startStreamingUnitOnFar (network, otherAddress, otherSerial.toStdString(), other));

    unit.reset();
    auto* wrapped = dynamic_cast<WrappedVLMEditor*> (instances[0].editor.get());
    ASSERT_NE (wrapped, nullptr);
    auto& panel = wrapped->getPanel();
    ASSERT_TRUE (pumpUntil ([] { return QrvTest::countViewableWindowsTitled ("Connection lost") == 1; },
                            (int) QRV::UDPReceiver::heartbeatTimeoutMs + 3 * 5000 + 5000));
    ASSERT_TRUE (pumpUntil ([&] { return QrvTest::internalsOf (processor).discardQuestionOpen(); }, adoptionTimeoutMs));

    QrvTest::pickFromDeviceMenu (stateOf (instances[0]), panel, otherAddress, otherSerial);
    EXPECT_TRUE (pumpUntil ([&] { return isStreaming (instances[0], otherAddress); }, adoptionTimeoutMs));
    EXPECT_FALSE (QrvTest::internalsOf (processor).discardQuestionOpen());

    auto* notice = panel.notices.getOpenWindow();
    ASSERT_NE (notice, nullptr);
    ASSERT_EQ (notice->getName(), "Connection lost");
    QrvTest::buttonNamed (notice, "ok")->triggerClick();
    pumpMessages (1500);
    EXPECT_EQ (QrvTest::countViewableWindowsTitled ("Connection lost"), 0);
    EXPECT_EQ (QrvTest::countViewableWindowsTitled (discardQuestionTitle), 0);
    EXPECT_EQ (panel.notices.getOpenWindow(), nullptr);
    EXPECT_TRUE (isStreaming (instances[0], otherAddress));
    EXPECT_EQ (QrvTest::internalsOf (processor).savedSerial(), otherSerial);
}
