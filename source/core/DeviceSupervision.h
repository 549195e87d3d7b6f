#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "base/DeviceList.h"
#include "core/PoolCheck.h"
#include "core/SearchTurn.h"
#include "platform/StopSignal.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace QRV
{
class DeviceLink;
class InstanceRegistry;
class CoreOwner;
struct RememberedUnit;

// Keeps the instance bound to a unit: the 500 ms tick (a discovery sweep now
// and then while connected, a reconnect attempt while not), the reconnect
// search on the worker pool with its roads to a unit, the host's bypass, and
// the reactions to what the link writes into the state tree.
class DeviceSupervision
{
public:
    using UnitList = DeviceList::Units; // (address, serial) in order

    static constexpr int64_t sweepIntervalMs = 15000;
    static constexpr int sweepJitterMs = 5000;
    static constexpr int64_t reconnectIntervalMs = 5000;
    static constexpr int streamingListenPort = 50001;
    static constexpr int streamingListenMs = 1500;
    static constexpr int searchTurnPollMs = 100; // a search waiting for the turn looks this often

    DeviceSupervision (CoreOwner& owner, juce::AudioProcessorValueTreeState& apvts, DeviceLink& link,
                       InstanceRegistry& registry, RememberedUnit& remembered, const std::atomic<bool>& shuttingDown);

    // The processor's timer.
    void tick();

    // The first editor lets the searches begin: true for the first call only.
    bool noteEditorOpened() { return ! editorOpenedOnce.exchange (true); }
    void markInitialised() { initialised.store (true); }

    void kickReconnect();
    void rescanDevices();
    void runDiscoverySweep();
    void applyBypassChange (bool bypassed);

    // The reconnect search (pool thread) and its hand-over to the message
    // thread. Every wait in it ends on `searchStop`, which is given when the
    // search is superseded (a newer search, a rescan, the host's bypass) and
    // which follows the instance's own stop signal.
    void attemptReconnect (const juce::String& targetIp, const juce::String& expectedSerial,
                           const juce::String& rememberedSerial, uint32_t generation,
                           const Platform::StopSignal& searchStop);
    UnitList listenForStreamingDevices (const Platform::StopSignal& stop);
    void publishDeviceList (const UnitList& units);
    void rebuildDeviceList (const UnitList& units);
    static juce::String chooseDevice (const UnitList& units, const juce::String& preferredSerial);

    // The search under way has ended (its unit adopted, or not wanted).
    void endReconnect() { reconnectInFlight.store (false); }

    // The instance goes: the search under way stops, and so gives up the
    // process's search turn, at once.
    void stopSearching();

    // Reactions to the state tree.
    void broadcastEnded (const juce::ValueTree& tree);
    void deviceAddressChosen (const juce::String& address);
    void streamChanged();

private:
    friend class PluginProcessorTestAccess;

    struct Found
    {
        juce::String address, serial;
        bool isEmpty() const { return address.isEmpty(); }
    };

    // The roads to a unit, tried in this order.
    Found askRememberedAddress (const juce::String& targetIp, const juce::String& expectedSerial,
                                const Platform::StopSignal& stop);
    Found listenAlongsideOtherInstances (const juce::String& rememberedSerial, const Platform::StopSignal& stop);
    Found searchInTurn (const juce::String& rememberedSerial, bool severalInstances, uint32_t generation,
                        const Platform::StopSignal& stop);
    Found searchWithTheFinder (const juce::String& rememberedSerial, const Platform::StopSignal& stop);
    Found listenAsLastResort (const juce::String& rememberedSerial, const Platform::StopSignal& stop);
    // While another search holds the turn: listens in rounds, as road 2
    // does, until a unit it may take is heard (given back) or the turn is
    // this search's.
    Found listenForTheTurn (SearchTurn::Place& place, const juce::String& rememberedSerial,
                            const Platform::StopSignal& stop);
    // The unit chooseDevice picks from `units`; none from an empty list.
    static Found pickFrom (const UnitList& units, const juce::String& rememberedSerial);
    // Among units heard streaming to this host, which may stream there for
    // another instance: only the remembered unit, when there is one, is
    // taken. Another one is no answer to this search; the finder's search
    // may still find the remembered unit.
    static Found pickHeard (const UnitList& units, const juce::String& rememberedSerial);
    // The senders heard that answer with a serial number.
    UnitList unitsAmong (const juce::StringArray& heard, const Platform::StopSignal& stop);
    // Superseded by a later search, a rescan or a host bypass.
    bool isSuperseded (uint32_t generation) const { return generation != searchGeneration.load(); }
    void supersedeSearch();

    void handOver (const Found& found, const juce::String& rememberedSerial, uint32_t generation,
                   const Platform::StopSignal& stop);
    void unitStoppedAnswering();
    juce::String deviceIp() const;

    CoreOwner& owner;
    juce::AudioProcessorValueTreeState& apvts;
    DeviceLink& link;
    InstanceRegistry& registry;
    RememberedUnit& remembered;
    const std::atomic<bool>& shuttingDown;

    std::atomic<bool> lastAppliedBypass { false }; // written on the message thread, read by searches too
    std::atomic<bool> editorOpenedOnce { false };
    std::atomic<bool> initialised { false };
    std::atomic<bool> reconnectInFlight { false };
    int64_t lastReconnectAttempt = 0;
    std::atomic<bool> sweepInFlight { false };
    int64_t lastSweep = 0;
    int64_t sweepJitter = 0;

    // Counts reconnect searches; a search's result is dropped once a later
    // search, a rescan or a host bypass has superseded it.
    std::atomic<uint32_t> searchGeneration { 0 };
    // The stop signal of the search queued last (message thread); each
    // newer search stops the one before.
    std::shared_ptr<Platform::StopSignal> queuedSearchStop;

    // The questions the state tree's changes raise, asked off the message
    // thread: is the unit still there (the stream changed), and its data
    // port (a broadcast ended).
    PoolCheck streamCheck { owner, shuttingDown };
    PoolCheck portCheck { owner, shuttingDown };

    JUCE_DECLARE_NON_COPYABLE (DeviceSupervision)
};
} // namespace QRV
