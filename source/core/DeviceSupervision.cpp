#include "core/DeviceSupervision.h"

#include "core/DeviceLink.h"
#include "base/Identifiers.h"
#include "core/InstanceRegistry.h"
#include "core/CoreOwner.h"
#include "core/RememberedUnit.h"
#include "core/StreamingUnitListener.h"
#include "core/UnitBinding.h"
#include "platform/Clock.h"

#include <map>
#include <tuple>
#include <utility>

namespace QRV
{
DeviceSupervision::DeviceSupervision (CoreOwner& processor, juce::AudioProcessorValueTreeState& parameterState,
                                      DeviceLink& deviceLink, InstanceRegistry& instances, RememberedUnit& unit,
                                      const std::atomic<bool>& stopping)
    : owner (processor),
      apvts (parameterState),
      link (deviceLink),
      registry (instances),
      remembered (unit),
      shuttingDown (stopping)
{
}

juce::String DeviceSupervision::deviceIp() const
{
    return UnitBinding::addressOf (apvts.state);
}

//==============================================================================
void DeviceSupervision::tick()
{
    if (shuttingDown.load())
        return;

    initialised.store (true);
    const auto now = Platform::Clock::monotonicMillis();

    if (UnitBinding::isConnected (apvts.state))
    {
        if (! reconnectInFlight.load() && ! sweepInFlight.load() && now - lastSweep >= sweepJitter + sweepIntervalMs)
        {
            lastSweep = now;
            sweepJitter = juce::Random::getSystemRandom().nextInt (sweepJitterMs);
            runDiscoverySweep();
        }
        return;
    }

    if (! lastAppliedBypass && ! reconnectInFlight.load() && ! sweepInFlight.load()
        && now - lastReconnectAttempt >= reconnectIntervalMs)
    {
        lastReconnectAttempt = now;
        kickReconnect();
    }
}

void DeviceSupervision::runDiscoverySweep()
{
    if (shuttingDown.load() || sweepInFlight.exchange (true))
        return;

    owner.runPoolJob ([this, broadcaster = link.broadcaster()] (const Platform::StopSignal& stop) {
        if (broadcaster != nullptr && ! stop.isStopRequested())
            link.broadcastToAllInterfaces();
        sweepInFlight.store (false);
    });
}

void DeviceSupervision::kickReconnect()
{
    if (shuttingDown.load() || ! editorOpenedOnce.load() || lastAppliedBypass || ! initialised.load())
        return;

    if (reconnectInFlight.exchange (true))
        return;

    const auto& state = apvts.state;
    const auto targetIp = remembered.savedDeviceIp.isNotEmpty() ? remembered.savedDeviceIp : deviceIp();
    const auto expectedSerial = remembered.savedSerial.isNotEmpty() ? remembered.savedSerial : state[SERIAL].toString();
    const auto rememberedSerial = remembered.savedSerial;
    const auto generation = ++searchGeneration;
    // An earlier search still running (its unit chosen by hand meanwhile, or
    // a connect that ended it) is superseded by this one: it stops now, so
    // that it neither holds the process's search turn nor keeps the
    // instance's going waiting.
    stopSearching();
    queuedSearchStop = link.makeAttemptStop();

    owner.runPoolJob ([this, targetIp, expectedSerial, rememberedSerial, generation, thisSearchStop = queuedSearchStop,
                       keepAlive = link.keepAlive()] (const Platform::StopSignal&) {
        juce::ignoreUnused (keepAlive);
        attemptReconnect (targetIp, expectedSerial, rememberedSerial, generation, *thisSearchStop);
    });
}

void DeviceSupervision::supersedeSearch()
{
    ++searchGeneration;
    stopSearching();
}

void DeviceSupervision::stopSearching()
{
    if (queuedSearchStop != nullptr)
        queuedSearchStop->requestStop();
}

void DeviceSupervision::rescanDevices()
{
    auto& state = apvts.state;
    if (state[SERIAL].toString().isNotEmpty())
        remembered.savedSerial = state[SERIAL].toString();

    remembered.resyncArmed = false;
    lastReconnectAttempt = 0;
    state.setProperty (DEVICE_FINDER_SEARCHING, true, nullptr);
    UnitBinding::clear (state);

    // A search or a connect already running is superseded: its result will
    // be dropped.
    owner.cancelAnyConnect();
    supersedeSearch();
    reconnectInFlight.store (false);
    kickReconnect();
}

void DeviceSupervision::applyBypassChange (bool bypassed)
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::MessageManager::callAsync ([weak = juce::WeakReference<CoreOwner> (&owner), this, bypassed] {
            if (weak.get() != nullptr && ! shuttingDown.load())
                applyBypassChange (bypassed);
        });
        return;
    }

    if (lastAppliedBypass.exchange (bypassed) == bypassed)
        return;

    if (! bypassed)
        return kickReconnect();

    auto& state = apvts.state;
    if (remembered.savedSerial.isEmpty() && state[SERIAL].toString().isNotEmpty())
        remembered.savedSerial = state[SERIAL].toString();

    // Neither a search nor a connect under way may bind the unit again. The
    // superseded search ends quietly, so the flag is cleared here: the end of
    // the bypass starts a search of its own.
    supersedeSearch();
    reconnectInFlight.store (false);
    owner.cancelAnyConnect();
    UnitBinding::clear (state);
    state.setProperty (DEVICE_FINDER_SEARCHING, false, nullptr);
}

//==============================================================================
void DeviceSupervision::attemptReconnect (const juce::String& targetIp, const juce::String& expectedSerial,
                                          const juce::String& rememberedSerial, uint32_t generation,
                                          const Platform::StopSignal& stop)
{
    // Only the current search may clear the flag: a superseded one ends quietly.
    const auto finish = [this, generation] {
        if (generation == searchGeneration.load())
            reconnectInFlight.store (false);
    };

    if (shuttingDown.load() || lastAppliedBypass || stop.isStopRequested())
        return finish();

    auto found = askRememberedAddress (targetIp, expectedSerial, stop);

    const bool severalInstances = registry.getNumEntries() > 1;

    if (found.isEmpty() && severalInstances && ! stop.isStopRequested())
        found = listenAlongsideOtherInstances (rememberedSerial, stop);

    if (found.isEmpty() && ! stop.isStopRequested())
        found = searchInTurn (rememberedSerial, severalInstances, generation, stop);

    if (found.isEmpty() && ! severalInstances && ! stop.isStopRequested() && ! isSuperseded (generation))
        found = listenAsLastResort (rememberedSerial, stop);

    if (found.isEmpty() || stop.isStopRequested())
        return finish();

    handOver (found, rememberedSerial, generation, stop);
}

// Road 1: the remembered address.
DeviceSupervision::Found DeviceSupervision::askRememberedAddress (const juce::String& targetIp,
                                                                  const juce::String& expectedSerial,
                                                                  const Platform::StopSignal& stop)
{
    if (targetIp.isEmpty())
        return {};

    const auto answer = link.serialOf (targetIp, stop);
    if (answer.isNotEmpty() && answer != "Error" && (expectedSerial.isEmpty() || expectedSerial == answer))
        return { targetIp, answer };
    return {};
}

// Road 2: other instances share the process; listen for streaming units.
DeviceSupervision::Found DeviceSupervision::listenAlongsideOtherInstances (const juce::String& rememberedSerial,
                                                                           const Platform::StopSignal& stop)
{
    const auto heard = listenForStreamingDevices (stop);
    if (! heard.empty())
        publishDeviceList (heard);
    return pickHeard (heard, rememberedSerial);
}

// Road 3, for one search in the process at a time: the instances share the
// discovery port, and a unit they all lost needs one broadcast, not one each.
// While another search holds the turn, an instance among others listens as
// road 2 does: the unit that search finds streams to this host then.
DeviceSupervision::Found DeviceSupervision::searchInTurn (const juce::String& rememberedSerial, bool severalInstances,
                                                          uint32_t generation, const Platform::StopSignal& stop)
{
    if (stop.isStopRequested())
        return {};

    SearchTurn::Place place (registry.getSearchTurn(), { &owner, generation });
    if (! place.take())
    {
        if (severalInstances)
        {
            auto heard = listenForTheTurn (place, rememberedSerial, stop);
            if (! heard.isEmpty())
                return heard;
        }
        else
        {
            // Alone in the process: a search of this instance's that was
            // superseded may hold it still, and it ends at once.
            while (! place.take())
                if (stop.waitFor (searchTurnPollMs))
                    return {};
        }
    }

    if (stop.isStopRequested())
        return {};
    return searchWithTheFinder (rememberedSerial, stop);
}

DeviceSupervision::Found DeviceSupervision::listenForTheTurn (SearchTurn::Place& place,
                                                              const juce::String& rememberedSerial,
                                                              const Platform::StopSignal& stop)
{
    for (;;)
    {
        // Once the turn comes with nothing heard yet, a full round more: the
        // search that had it may just have found the unit, which then
        // streams to this host within a round.
        bool holding = false;
        juce::StringArray heard;
        {
            const StreamingUnitListener listener (streamingListenPort);
            auto roundEnd = Platform::Clock::monotonicMillis() + streamingListenMs;
            while (Platform::Clock::monotonicMillis() < roundEnd)
            {
                if (stop.waitFor (searchTurnPollMs))
                    return {};
                if (! holding && place.take())
                {
                    holding = true;
                    if (listener.getSenders().isEmpty())
                        roundEnd = Platform::Clock::monotonicMillis() + streamingListenMs;
                }
            }
            heard = listener.getSenders();
        }

        const auto units = unitsAmong (heard, stop);
        if (! units.empty())
            publishDeviceList (units);
        if (const auto found = pickHeard (units, rememberedSerial); ! found.isEmpty())
        {
            place.leave();
            return found;
        }
        if (holding || stop.isStopRequested())
            return {};
    }
}

// The finder's own search (stored address, then broadcast).
DeviceSupervision::Found DeviceSupervision::searchWithTheFinder (const juce::String& rememberedSerial,
                                                                 const Platform::StopSignal& stop)
{
    if (link.findDevice (stop) == -1)
        return {};

    auto found = link.broadcastResults();
    if (found.empty())
    {
        auto last = link.lastFoundAddress();
        if (last.isNotEmpty())
            found.push_back ({ last, link.serialOf (last, stop) });
    }

    const auto chosen = chooseDevice (found, rememberedSerial);
    if (chosen.isEmpty() || stop.isStopRequested())
        return {};

    const auto answer = link.serialOf (chosen, stop);
    if (answer.isNotEmpty() && answer != "Error")
        return { chosen, answer };
    return {};
}

// Road 4: last resort, listen.
DeviceSupervision::Found DeviceSupervision::listenAsLastResort (const juce::String& rememberedSerial,
                                                                const Platform::StopSignal& stop)
{
    return pickFrom (listenForStreamingDevices (stop), rememberedSerial);
}

DeviceSupervision::Found DeviceSupervision::pickFrom (const UnitList& units, const juce::String& rememberedSerial)
{
    const auto chosen = chooseDevice (units, rememberedSerial);
    for (const auto& unit : units)
        if (unit.first == chosen)
            return { unit.first, unit.second };
    return {};
}

DeviceSupervision::Found DeviceSupervision::pickHeard (const UnitList& units, const juce::String& rememberedSerial)
{
    if (rememberedSerial.isEmpty())
        return pickFrom (units, rememberedSerial);

    for (const auto& unit : units)
        if (unit.second == rememberedSerial)
            return pickFrom (units, rememberedSerial);
    return {};
}

void DeviceSupervision::handOver (const Found& found, const juce::String& rememberedSerial, uint32_t generation,
                                  const Platform::StopSignal& stop)
{
    const auto port = link.portOf (found.address, stop);
    juce::MessageManager::callAsync ([weak = juce::WeakReference<CoreOwner> (&owner), this, found, port,
                                      rememberedSerial, generation] {
        if (weak.get() == nullptr || shuttingDown.load())
            return;

        // A search superseded by a rescan, or one that ends while the host
        // bypasses the plug-in, must not bind the unit.
        if (generation != searchGeneration.load() || lastAppliedBypass)
        {
            if (generation == searchGeneration.load())
                reconnectInFlight.store (false);
            return;
        }
        owner.confirmReconnect (found.address, found.serial, port, rememberedSerial);
    });
}

juce::String DeviceSupervision::chooseDevice (const UnitList& units, const juce::String& preferredSerial)
{
    if (units.empty())
        return {};

    std::map<juce::String, juce::String> addressOfSerial;
    juce::StringArray serialsInOrder;
    for (const auto& [address, serial] : units)
    {
        addressOfSerial[serial] = address;
        serialsInOrder.addIfNotAlreadyThere (serial);
    }

    if (preferredSerial.isNotEmpty() && addressOfSerial.count (preferredSerial) > 0)
        return addressOfSerial[preferredSerial];

    return addressOfSerial[serialsInOrder[0]];
}

DeviceSupervision::UnitList DeviceSupervision::listenForStreamingDevices (const Platform::StopSignal& stop)
{
    juce::StringArray heard;
    {
        const StreamingUnitListener listener (streamingListenPort);
        if (stop.waitFor (streamingListenMs))
            return {};
        heard = listener.getSenders();
    }
    return unitsAmong (heard, stop);
}

DeviceSupervision::UnitList DeviceSupervision::unitsAmong (const juce::StringArray& heard, const Platform::StopSignal& stop)
{
    UnitList units;
    for (const auto& address : heard)
    {
        if (stop.isStopRequested())
            break;
        const auto serial = link.serialOf (address, stop);
        if (serial.isNotEmpty() && serial != "Error")
            units.push_back ({ address, serial });
    }
    return units;
}

void DeviceSupervision::publishDeviceList (const UnitList& units)
{
    juce::MessageManager::callAsync ([weak = juce::WeakReference<CoreOwner> (&owner), this, units] {
        if (weak.get() != nullptr && ! shuttingDown.load())
            rebuildDeviceList (units);
    });
}

void DeviceSupervision::rebuildDeviceList (const UnitList& units)
{
    DeviceList::rebuild (apvts.state, units);
}

//==============================================================================
void DeviceSupervision::broadcastEnded (const juce::ValueTree& tree)
{
    const auto address = deviceIp();
    if ((bool) tree[BROADCAST] || address.isEmpty())
        return;

    // The "/info" request waits for its time-outs when the unit has gone.
    auto readPort = [this, address, keepAlive = link.keepAlive()] (const Platform::StopSignal&) {
        juce::ignoreUnused (keepAlive);
        return link.portOf (address);
    };
    portCheck.ask (std::move (readPort), [this, address] (int port) {
        // Another unit bound meanwhile: this port is not its.
        if (port > 0 && deviceIp() == address)
            apvts.state.setProperty (DEVICE_PORT, port, nullptr);
    });
}

void DeviceSupervision::deviceAddressChosen (const juce::String& address)
{
    if (address.isEmpty())
        return;

    remembered.resyncArmed = false;
    link.setConnectedIp (address);
    kickReconnect();
}

void DeviceSupervision::streamChanged()
{
    // No address: the finder's answer is "not answering" without a probe.
    const auto address = deviceIp();
    if (address.isEmpty())
        return unitStoppedAnswering();

    // Up to three probes of 5 s each when the unit has gone.
    auto probe = [this, address, keepAlive = link.keepAlive()] (const Platform::StopSignal&) {
        juce::ignoreUnused (keepAlive);
        return link.isDeviceAnswering (address);
    };
    streamCheck.ask (std::move (probe), [this, address] (int answer) {
        // The instance moved on to another unit meanwhile.
        if (answer < 0 && deviceIp() == address)
            unitStoppedAnswering();
    });
}

void DeviceSupervision::unitStoppedAnswering()
{
    auto& state = apvts.state;
    owner.connectToDevice ({});
    state.setProperty (CONNECTION, false, nullptr);
    state.setProperty (DEVICE_FINDER_SEARCHING, true, nullptr);
    lastReconnectAttempt = 0;
    kickReconnect();
}
} // namespace QRV
