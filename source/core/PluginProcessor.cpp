/*
 * A pass-through audio plug-in whose parameters mirror a hardware unit on the network. Background
 * pool jobs look for the unit by several routes, and the chosen unit is bound on the message
 * thread. Parameter changes from any thread reach the message thread, go out to the unit and to
 * other instances, and come back as JSON reports or other instances' messages. The state tree
 * belongs to the message thread, and atomics carry flags between threads. searchGeneration makes a
 * stale search's result drop, and storedValuesGeneration stops a Dual Mono copy from landing on
 * values restored after it was decided.
 */
#include "core/PluginProcessor.h"

#include "core/IdentifyBlinker.h"
#include "core/InstanceRegistry.h"
#include "core/LeadingNumber.h"
#include "core/StreamingUnitListener.h"
#include "gui/WrappedVLMEditor.h"
#include "link/UDPReceiver.h"
#include "link/UnitDatagram.h"
#include "core/DeviceJson.h"
#include "core/DeviceList.h"
#include "core/DeviceValueScaling.h"
#include "core/UnitParameters.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/Ipv4Address.h"
#include "qrv_broadcast/Broadcast.h"
#include "qrv_device_finder/DeviceFinder.h"
#include "qrv_tcp_ip/TcpIp.h"
#include "service/PresetManager.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>

namespace QRV
{
namespace
{
    // The style parameter stays in the plug-in: parameterChanged ignores it and
    // pushAllParametersToDevice skips it, so it is never sent to the unit.
    const juce::String styleParameterId { UnitParameters::styleParameterId };

    // No unit address is built in: a made-up default would send unasked
    // datagrams on every network where no unit answers a broadcast.
    const juce::String defaultFallbackAddress;

    // One rotary control: the unit parameter number that becomes its ID, its name, the top of its
    // 0..maximum range, and its panel position.
    struct KnobRowSpec
    {
        int number;
        const char* name;
        float maximum;
        int x, y;
    };

    // One switch: its parameter number, its name and a square's position and side length.
    struct SwitchRowSpec
    {
        int number;
        const char* name;
        int x, y, size;
    };

    // The front panel in design coordinates.
    constexpr KnobRowSpec knobRows[] {
        { 0, "Attack", 255, 424, 83 },      { 1, "Release", 255, 424, 322 },
        { 2, "Input", 255, 183, 116 },      { 3, "Output", 255, 1276, 116 },
        { 8, "Threshold", 255, 183, 290 },  { 10, "Mode", 10, 1036, 81 },
        { 11, "ScFilter", 255, 1036, 322 }, { 12, "Mix", 255, 1276, 289 },
        { 17, "Input2", 255, 183, 553 },    { 15, "Attack2", 255, 424, 520 },
        { 18, "Output2", 255, 1276, 553 },  { 19, "Threshold2", 255, 183, 727 },
        { 16, "Release2", 255, 424, 759 },  { 20, "ScFilter2", 255, 1036, 759 },
        { 21, "Mix2", 255, 1276, 726 },
    };
    // Every knob has the same size; only the position comes from its row.
    constexpr int knobWidth = 139;
    constexpr int knobHeight = 140;

    // size is used as both width and height in buildLayoutTables.
    constexpr SwitchRowSpec switchRows[] {
        { 14, "Bypass", 643, 385, 60 },
        { 5, "Autogain", 1510, 223, 80 },
        { 22, "Dual Mono", 9, 223, 80 },
    };

    // IDs are the unit's parameter numbers as decimal text, so parameterChanged gets the number
    // back with getIntValue, e.g. 11 -> "11" -> 11.
    juce::ParameterID idOf (int number) { return { juce::String (number), 1 }; }
}

//==============================================================================
PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "VELMOR", createParameterLayout()),
      registry (InstanceRegistry::getInstance())
{
    // The first weak reference must be made on the message thread.
    juce::WeakReference<PluginProcessor> firstReference (this);

    // Other instances reach this one through the registry callback; receiveFromOtherInstance drops
    // anything about a unit other than the bound one.
    registry->add (this, [this] (const juce::String& deviceIp, int parameterNumber, float deviceValue) {
        receiveFromOtherInstance (deviceIp, parameterNumber, deviceValue);
    });

    startTimer (timerPeriodMs);
    buildLayoutTables();
    setupDeviceLink();
    // Runs after the link objects exist, so they were built with the name set in setupDeviceLink;
    // the tree then starts unbound and searching.
    setStartingState();
    // Added after the properties above are set, so none of them reaches valueTreePropertyChanged.
    apvts.state.addListener (this);
    presetManager = std::make_unique<Service::PresetManager> (apvts, "Quorvane", "Velmora");
    devicePortValue.referTo (apvts.state.getPropertyAsValue (DEVICE_PORT, nullptr));
}

PluginProcessor::~PluginProcessor()
{
    // Raised first, so every timer tick, posted call and pool job that checks it turns away from
    // here on.
    shuttingDown.exchange (true);
    // Cuts short the waits inside running jobs, because the link calls take this signal, before
    // the pool is drained below.
    jobStop->requestStop();

    if (discardQuestionWindow != nullptr)
        delete discardQuestionWindow.getComponent();

    registry->remove (this);
    stopTimer();
    // A host bypass change still waiting for handleAsyncUpdate is dropped.
    cancelPendingUpdate();

    if (broadcast != nullptr)
        broadcast->requestStop();

    // Running jobs were told to stop above and every wait inside them is cut
    // short by it; they also hold their own references to the link objects,
    // so one that still outlives this wait touches nothing freed below.
    threadPool.removeAllJobs (true, poolJobWaitMs);

    udpReceiver.reset();
    apvts.state.removeListener (this);
    tcpIp.reset();
    broadcast.reset();
    deviceFinder.reset();
    // Weak references now read null, so any callAsync lambda still queued returns without touching
    // this object.
    masterReference.clear();
}

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    // Float knobs come from the panel table, then three switches, two integer settings and the
    // style flag; every ID except the style one is a unit parameter number.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& row : knobRows)
        addFloatParameter (layout, row.number, row.name, row.maximum);

    addBoolParameter (layout, UnitParameters::bypass, "Bypass");
    addBoolParameter (layout, UnitParameters::autogain, "Autogain");
    addBoolParameter (layout, UnitParameters::dualMono, "Dual Mono");
    // Meter Image runs 0..20 starting at 0, and brightness 0..15 starting at 8; neither can be
    // automated.
    addIntParameter (layout, UnitParameters::meterImage, "Meter Image", 20, 0);
    addIntParameter (layout, UnitParameters::brightness, "Display Brightness", 15, 8);

    // Starts true and cannot be automated.
    layout.add (std::make_unique<juce::AudioParameterBool> (
        juce::ParameterID { styleParameterId, 1 }, "Device Style (Green)", true,
        juce::AudioParameterBoolAttributes().withAutomatable (false)));

    return layout;
}

void PluginProcessor::addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, int number,
                                         const juce::String& name, float maximum)
{
    // A linear 0..maximum range in steps of 0.01, default 0; snapToLegalValue later rounds
    // restored or unit values to that step, e.g. 127.004 -> 127.0.
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        idOf (number), name, juce::NormalisableRange<float> (0.0f, maximum, 0.01f, 1.0f, false), 0.0f));
}

void PluginProcessor::addBoolParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, int number,
                                        const juce::String& name)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (idOf (number), name, false));
}

void PluginProcessor::addIntParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, int number,
                                       const juce::String& name, int maximum, int defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterInt> (
        idOf (number), name, 0, maximum, defaultValue, juce::AudioParameterIntAttributes().withAutomatable (false)));
}

// Built from the same tables as the parameters, so every panel row carries the ID of an existing
// parameter.
void PluginProcessor::buildLayoutTables()
{
    for (const auto& row : knobRows)
        knobLayout.add (new KnobLayoutRow { idOf (row.number), row.name, 0.0f, row.maximum, 0.0f,
                                            { row.x, row.y, knobWidth, knobHeight } });

    for (const auto& row : switchRows)
        switchLayout.add (new SwitchLayoutRow { idOf (row.number), row.name, false,
                                                { row.x, row.y, row.size, row.size } });
}

// Any result outside 1..65535, 0 among them, gives defaultHttpPort.
int PluginProcessor::parseHttpPort (const char* text)
{
    const auto value = LeadingNumber::read (text, 65535);
    return value >= 1 && value <= 65535 ? static_cast<int> (value) : defaultHttpPort;
}

void PluginProcessor::setupDeviceLink()
{
    // Every parameter with an ID is listened to, the style one included; parameterChanged filters
    // that one out.
    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            apvts.addParameterListener (withId->getParameterID(), this);

    auto& state = apvts.state;
    state.setProperty (PORT, 21, nullptr);
    state.setProperty (DEVICE_NAME, deviceName, nullptr);
    state.setProperty (DEVICE_QRV_TYPE, "VELMOR", nullptr);
    // While PLUGIN_INIT is true, handleParameterChange and pushModeToDevice send nothing; a unit
    // report that ends start-up clears it in handleDeviceJson.
    state.setProperty (PLUGIN_INIT, true, nullptr);
    state.setProperty (MOUSE_DRAG, false, nullptr);
    state.setProperty (APPDATA_PATH,
                       Platform::Folders::roamingAppData().getChildFile ("Quorvane").getChildFile ("Velmora").getFullPathName(),
                       nullptr);

    // pluginInitValue now reads and writes the tree property directly, so setting it here also
    // sets PLUGIN_INIT.
    pluginInitValue.referTo (state.getPropertyAsValue (PLUGIN_INIT, nullptr));
    pluginInitValue = true;

    // The environment variable overrides the unit's HTTP port; when absent or out of range the
    // default is used.
    state.setProperty (HTTP_PORT, parseHttpPort (std::getenv ("QRV_DEVICE_HTTP_PORT")), nullptr);

    const auto name = state.getProperty (DEVICE_NAME).toString();
    broadcast = std::make_shared<Broadcast> (name, state);
    broadcast->setFallbackAddress (defaultFallbackAddress);
    // What a search finds is bound only by the adoption, once it has decided.
    broadcast->leaveBindingToOwner (true);
    tcpIp = std::make_shared<TcpIp> (name, state);
    deviceFinder = std::make_shared<DeviceFinder> (*tcpIp, *broadcast, state);
    deviceFinder->leaveBindingToOwner (true);
    // The UDP receiver works on the tree; the JSON properties it sets reach handleDeviceJson
    // through valueTreePropertyChanged.
    udpReceiver = std::make_unique<UDPReceiver> (apvts);
}

void PluginProcessor::setStartingState()
{
    auto& state = apvts.state;
    state.setProperty (DEVICE_NAME, "VELMOR", nullptr);
    state.setProperty (DEVICE_FINDER_SEARCHING, true, nullptr);
    // The plug-in starts with no unit bound and a search shown as running.
    clearBinding (state);
}

//==============================================================================
void PluginProcessor::passThrough (juce::AudioBuffer<float>& buffer)
{
    // Nothing is processed: the audio leaves as it came in.
    const juce::ScopedNoDenormals noDenormals;

    // Input channels are left as they are; only outputs without an input are cleared.
    for (int channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        if (channel < buffer.getNumChannels())
            buffer.clear (channel, 0, buffer.getNumSamples());
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    passThrough (buffer);
    // The flag flips only when the bypass state changes, so one async update is posted per switch,
    // not one per block.
    if (hostBypassed.exchange (false))
        triggerAsyncUpdate();
}

void PluginProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    passThrough (buffer);
    // Paired with processBlock: entering bypass posts one update, and handleAsyncUpdate reads the
    // latest flag.
    if (! hostBypassed.exchange (true))
        triggerAsyncUpdate();
}

void PluginProcessor::handleAsyncUpdate()
{
    // Runs on the message thread and takes whatever bypass state is current by then.
    if (! shuttingDown.load())
        applyBypassChange (hostBypassed.load());
}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    // kickReconnect refuses until editorOpenedOnce is set, so the first opening of an editor
    // starts the first search.
    if (! editorOpenedOnce.exchange (true))
        kickReconnect();

    return new WrappedVLMEditor (*this);
}

//==============================================================================
void PluginProcessor::runPoolJob (std::function<void (const Platform::StopSignal&)> job)
{
    // Nothing is queued once shutdown has started.
    if (shuttingDown.load())
        return;

    // Each job owns a copy of the stop signal pointer, so it can still read the signal while the
    // processor is being destroyed.
    threadPool.addJob ([job = std::move (job), stop = jobStop] { job (*stop); });
}

//==============================================================================
void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The parameters and the tree go to the host as XML.
    if (auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);

    // The device settings file is written on the message thread, now if that is the calling thread
    // or later through a posted call.
    if (juce::MessageManager::existsAndIsCurrentThread())
        writeDeviceSettings();
    else
        juce::MessageManager::callAsync ([weak = juce::WeakReference<PluginProcessor> (this)] {
            if (auto* self = weak.get(); self != nullptr && ! self->shuttingDown.load())
                self->writeDeviceSettings();
        });
}

void PluginProcessor::writeDeviceSettings()
{
    const auto& state = apvts.state;
    const auto list = state.getChildWithName (DEVICE_IP_LIST);
    // Nothing is written until the device list has an entry, so an empty list never replaces the
    // file.
    if (! list.isValid() || list.getNumChildren() == 0)
        return;

    juce::ValueTree settings ("QRVState");
    settings.appendChild (list.createCopy(), nullptr);
    settings.setProperty (DEVICE_IP, state[DEVICE_IP].toString(), nullptr);
    settings.setProperty (SERIAL, state[SERIAL].toString(), nullptr);

    const juce::File folder (state[APPDATA_PATH].toString());
    // The file needs an absolute folder that exists or can be created; otherwise the settings are
    // not written.
    if (! juce::File::isAbsolutePath (folder.getFullPathName()) || ! folder.createDirectory())
        return;

    if (auto xml = settings.createXml())
        xml->writeTo (folder.getChildFile ("device_settings.xml"));
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = getXmlFromBinary (data, sizeInBytes);
    // Only XML whose tag matches the state tree's type is taken; anything else is ignored.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // On the message thread the whole restore runs at once.
        restoreFromXml (*xml, false);
        return;
    }

    // A host reads the values back as soon as this returns, so they are set
    // here, on the host's thread. The tree and the unit belong to the message
    // thread: that part follows there, and until it has run the values'
    // changes wait in the hand-off, so they are sent (or not) by its rules.
    ++restoresPending;
    applyRestoredValues (*xml);

    // Moved into a shared pointer because the posted lambda has to be copyable.
    std::shared_ptr<juce::XmlElement> shared (std::move (xml));
    const bool posted = juce::MessageManager::callAsync ([weak = juce::WeakReference<PluginProcessor> (this), shared] {
        auto* self = weak.get();
        if (self == nullptr)
            return;
        if (! self->shuttingDown.load())
            self->restoreFromXml (*shared, true);
        // Lowered even during shutdown, so the count always returns to where it was.
        --self->restoresPending;
    });

    // If the call could not be posted, the count is lowered here, or unit reports would stay held
    // back.
    if (! posted)
        --restoresPending;
}

namespace
{
    // NaN or infinite values read from XML become 0.
    double finiteOrZero (double value) { return std::isfinite (value) ? value : 0.0; }
}

void PluginProcessor::restoreFromXml (const juce::XmlElement& xml, bool valuesApplied)
{
    // Stays true for the whole restore, so a Dual Mono switch caused by restored values does not
    // copy channel one over them.
    restoringState.store (true);
    auto& state = apvts.state;

    savedSerial = xml.getStringAttribute (SERIAL.toString());
    // The saved address is kept only if it parses as IPv4; otherwise it is empty.
    savedDeviceIp = strictIpv4 (xml.getStringAttribute (DEVICE_IP.toString()));

    if (xml.hasAttribute (BALANCE.toString()))
        state.setProperty (BALANCE, finiteOrZero (xml.getDoubleAttribute (BALANCE.toString())), nullptr);

    if (isCurrentUnitTheSavedOne())
        pluginInitValue = true;

    if (! valuesApplied)
        applyRestoredValues (xml);

    // Older states kept these two settings as tree properties; they now become parameters.
    migratePropertyToParameter (BRIGHTNESS_SCREEN_LED, UnitParameters::idOf (UnitParameters::brightness));
    migratePropertyToParameter (METER_IMAGE_INDEX, UnitParameters::idOf (UnitParameters::meterImage));

    // Values that arrived on other threads meanwhile (a restore's own among
    // them) are applied before the Dual Mono state is taken from the restored
    // parameter.
    parameterHandOff.deliverPending();
    if (auto* dualMonoParameter = apvts.getParameter (UnitParameters::idOf (UnitParameters::dualMono)))
    {
        // Set directly instead of through handleDualMonoChange, so restoring the switch neither
        // re-sends Mode nor copies channels.
        dualMono.store (dualMonoParameter->getValue() >= 0.5f);
        state.setProperty (DUAL_MONO, dualMono.load(), nullptr);
    }

    if (savedSerial.isNotEmpty())
    {
        // With every push time cleared, isHeldBackAfterRestore holds back each report until that
        // parameter has been pushed again.
        for (auto& sent : lastSentTime)
            sent.store (0);
        resyncArmed = true;
        pendingResync = true;

        // If the saved unit is already bound with a port, the restored values go out now;
        // otherwise adoptDevice pushes them once that unit is adopted.
        if ((bool) state[CONNECTION] && (int) state[DEVICE_PORT] >= 1 && state[SERIAL].toString() == savedSerial)
        {
            pushAllParametersToDevice();
            pendingResync = false;
        }
    }

    restoringState.store (false);
    initialised.store (true);
}

void PluginProcessor::applyRestoredValues (const juce::XmlElement& xml)
{
    // Any thread. A Dual Mono copy decided before this must not land on the
    // restored channel-two values afterwards.
    const juce::ScopedLock sl (storedValuesLock);
    // A copy decided under the old generation finds it changed and does nothing.
    ++storedValuesGeneration;

    for (const auto* child : xml.getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase (PARAM.toString()))
            continue;

        const auto id = child->getStringAttribute (PARAM_ID.toString());
        auto* parameter = id.isNotEmpty() ? apvts.getParameter (id) : nullptr;
        if (parameter == nullptr)
            continue;

        const auto value = (float) finiteOrZero (child->getDoubleAttribute (PARAM_VALUE.toString()));
        const auto& range = parameter->getNormalisableRange();
        // Snapped into the range before being set, e.g. 300 on a 0..255 knob becomes 255.
        parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
    }
}

bool PluginProcessor::isCurrentUnitTheSavedOne()
{
    // Bounded by the probe's and the request's own time-outs.
    if (tcpIp == nullptr || deviceFinder == nullptr)
        return false;
    // True only when the probe does not answer -1 and the finder answers 1 for the right device.
    return linkProbe ({}) != -1 && linkCheckRightDevice() == 1;
}

//==============================================================================
// The device link's calls, in one place: each is bounded by its own time-out
// and cut short by the stop signal where it takes one.
int PluginProcessor::linkProbe (const juce::String& address)
{
    // Each wrapper gives a failure value when its link object is gone: probeNoSocket, "Error", -1,
    // or 1 from linkIsDeviceAnswering, which valueTreePropertyChanged treats as no loss.
    return tcpIp != nullptr ? tcpIp->probeConnection (address, jobStop.get()) : TcpIp::probeNoSocket;
}

int PluginProcessor::linkCheckRightDevice()
{
    return deviceFinder != nullptr ? deviceFinder->CheckRightDevice (jobStop.get()) : -1;
}

juce::String PluginProcessor::linkSerialOf (const juce::String& address)
{
    return deviceFinder != nullptr ? deviceFinder->GetSerialFromDevice (address, jobStop.get()) : juce::String ("Error");
}

int PluginProcessor::linkPortOf (const juce::String& address)
{
    return deviceFinder != nullptr ? deviceFinder->GetPortFromDevice (address, jobStop.get()) : -1;
}

int PluginProcessor::linkFindDevice()
{
    return deviceFinder != nullptr ? deviceFinder->FindDevice (jobStop.get()) : -1;
}

int PluginProcessor::linkIsDeviceAnswering()
{
    return deviceFinder != nullptr ? deviceFinder->IsDeviceAnswering (jobStop.get()) : 1;
}

void PluginProcessor::linkSetConnectedIp (const juce::String& address)
{
    if (tcpIp != nullptr)
        tcpIp->setConnectedIp (address);
}

PluginProcessor::UnitList PluginProcessor::linkBroadcastResults()
{
    UnitList units;
    if (broadcast != nullptr)
        for (const auto& [address, identifier] : broadcast->getFoundPairs())
            if (address.isNotEmpty() && identifier.isNotEmpty())
                units.push_back ({ address, identifier });
    return units;
}

juce::String PluginProcessor::linkLastFoundAddress()
{
    if (broadcast != nullptr)
        if (auto last = broadcast->getLastFoundAddress(); last.isNotEmpty())
            return last;
    // When the broadcast has found nothing, the address TcpIp is connected to is used.
    return tcpIp != nullptr ? tcpIp->getSlaveConnectedIp() : juce::String();
}

void PluginProcessor::linkBroadcastToAllInterfaces()
{
    if (broadcast != nullptr)
        broadcast->broadcastToAllInterfaces();
}

//==============================================================================
bool PluginProcessor::isConnected() const
{
    // Connected means the flag is set and an address is bound.
    return (bool) apvts.state[CONNECTION] && deviceIp().isNotEmpty();
}

void PluginProcessor::timerCallback()
{
    if (shuttingDown.load())
        return;

    // Set on the first tick; kickReconnect does nothing before then.
    initialised.store (true);
    const auto now = Platform::Clock::monotonicMillis();

    if (isConnected())
    {
        // While connected, a sweep runs every sweepIntervalMs plus a random jitter below
        // sweepJitterMs, drawn again after each sweep.
        if (! reconnectInFlight.load() && ! sweepInFlight.load() && now - lastSweep >= sweepJitter + sweepIntervalMs)
        {
            lastSweep = now;
            sweepJitter = juce::Random::getSystemRandom().nextInt (sweepJitterMs);
            runDiscoverySweep();
        }
        return;
    }

    // While unbound and not host-bypassed, attempts are spaced by reconnectIntervalMs; setting
    // lastReconnectAttempt to 0 lets the next tick try at once.
    if (! lastAppliedBypass && ! reconnectInFlight.load() && ! sweepInFlight.load()
        && now - lastReconnectAttempt >= reconnectIntervalMs)
    {
        lastReconnectAttempt = now;
        kickReconnect();
    }
}

void PluginProcessor::runDiscoverySweep()
{
    // The exchange allows one sweep at a time; the job clears the flag again even when it was
    // stopped.
    if (shuttingDown.load() || sweepInFlight.exchange (true))
        return;

    runPoolJob ([this, link = broadcast] (const Platform::StopSignal& stop) {
        if (link != nullptr && ! stop.isStopRequested())
            linkBroadcastToAllInterfaces();
        sweepInFlight.store (false);
    });
}

void PluginProcessor::kickReconnect()
{
    // No search before an editor has opened, while the host bypasses the plug-in, or before the
    // first tick or restore.
    if (shuttingDown.load() || ! editorOpenedOnce.load() || lastAppliedBypass || ! initialised.load())
        return;

    // Only one search runs at a time.
    if (reconnectInFlight.exchange (true))
        return;

    const auto& state = apvts.state;
    // A restored address and serial take priority over whatever is bound now.
    const auto targetIp = savedDeviceIp.isNotEmpty() ? savedDeviceIp : deviceIp();
    const auto expectedSerial = savedSerial.isNotEmpty() ? savedSerial : state[SERIAL].toString();
    const auto rememberedSerial = savedSerial;
    // A rescan or a host bypass raises searchGeneration, so this search's result is dropped at
    // binding time.
    const auto generation = ++searchGeneration;

    runPoolJob ([this, targetIp, expectedSerial, rememberedSerial, generation,
                 keepAlive = std::make_tuple (tcpIp, deviceFinder, broadcast)] (const Platform::StopSignal& stop) {
        juce::ignoreUnused (keepAlive);
        attemptReconnect (targetIp, expectedSerial, rememberedSerial, generation, stop);
    });
}

void PluginProcessor::rescanDevices()
{
    auto& state = apvts.state;
    // The current unit's serial becomes the one the new search prefers.
    if (state[SERIAL].toString().isNotEmpty())
        savedSerial = state[SERIAL].toString();

    // A manual rescan holds no reports back for a pending restore push.
    resyncArmed = false;
    lastReconnectAttempt = 0;
    state.setProperty (DEVICE_FINDER_SEARCHING, true, nullptr);
    clearBinding (state);

    // A search already running is superseded: its result will be dropped.
    ++searchGeneration;
    // Cleared so the new search starts at once; the old one cannot clear the flag later, because
    // its generation no longer matches.
    reconnectInFlight.store (false);
    kickReconnect();
}

//==============================================================================
void PluginProcessor::attemptReconnect (const juce::String& targetIp, const juce::String& expectedSerial,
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

    juce::String address, serial;
    // Takes the unit whose address equals chosen; with no match, address and serial stay empty.
    const auto take = [&] (const UnitList& units, const juce::String& chosen) {
        for (const auto& unit : units)
            if (unit.first == chosen)
            {
                address = unit.first;
                serial = unit.second;
                return;
            }
    };

    // Road 1: the remembered address.
    if (targetIp.isNotEmpty())
    {
        const auto answer = linkSerialOf (targetIp);
        // The remembered address wins when it answers with a valid serial that matches the
        // expected one, or when no serial is expected.
        if (answer.isNotEmpty() && answer != "Error" && (expectedSerial.isEmpty() || expectedSerial == answer))
        {
            address = targetIp;
            serial = answer;
        }
    }

    // Roads 2 and 3-4 exclude each other: several instances share the process or not.
    const bool severalInstances = registry->getNumEntries() > 1;

    // Road 2: other instances share the process; listen for streaming units.
    if (address.isEmpty() && severalInstances && ! stop.isStopRequested())
    {
        const auto heard = listenForStreamingDevices (stop);
        if (! heard.empty())
        {
            take (heard, chooseDevice (heard, rememberedSerial));
            // Only this road publishes what it heard as the device list.
            publishDeviceList (heard);
        }
    }

    // Road 3: the finder's own search (stored address, then broadcast).
    if (address.isEmpty() && ! severalInstances && ! stop.isStopRequested() && linkFindDevice() != -1)
    {
        auto found = linkBroadcastResults();
        if (found.empty())
        {
            // With no broadcast results, the last address found is tried, along with a serial
            // queried from it.
            auto last = linkLastFoundAddress();
            if (last.isNotEmpty())
                found.push_back ({ last, linkSerialOf (last) });
        }

        const auto chosen = chooseDevice (found, rememberedSerial);
        if (chosen.isNotEmpty() && ! stop.isStopRequested())
        {
            // The chosen unit must still answer with a serial before it is taken.
            const auto answer = linkSerialOf (chosen);
            if (answer.isNotEmpty() && answer != "Error")
            {
                address = chosen;
                serial = answer;
            }
        }
    }

    // Road 4: last resort, listen.
    if (address.isEmpty() && ! severalInstances && ! stop.isStopRequested())
    {
        const auto heard = listenForStreamingDevices (stop);
        if (! heard.empty())
            take (heard, chooseDevice (heard, rememberedSerial));
    }

    if (address.isEmpty() || stop.isStopRequested())
        return finish();

    // The port is queried on the pool thread; binding happens on the message thread.
    const auto port = linkPortOf (address);
    juce::MessageManager::callAsync ([weak = juce::WeakReference<PluginProcessor> (this), address, serial, port,
                                      rememberedSerial, generation] {
        auto* self = weak.get();
        if (self == nullptr || self->shuttingDown.load())
            return;

        // A search superseded by a rescan, or one that ends while the host
        // bypasses the plug-in, must not bind the unit.
        if (generation != self->searchGeneration.load() || self->lastAppliedBypass)
        {
            // A bypassed but current search clears the in-flight flag so a later one can run; a
            // superseded one leaves it to its successor.
            if (generation == self->searchGeneration.load())
                self->reconnectInFlight.store (false);
            return;
        }
        self->confirmReconnect (address, serial, port, rememberedSerial);
    });
}

// The preferred serial wins if present; otherwise the first serial heard is used with the last
// address that reported it, e.g. [(a,S1),(b,S2),(c,S1)] preferring S2 gives b, and preferring
// nothing gives c.
juce::String PluginProcessor::chooseDevice (const UnitList& units, const juce::String& preferredSerial)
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

PluginProcessor::UnitList PluginProcessor::listenForStreamingDevices (const Platform::StopSignal& stop)
{
    juce::StringArray heard;
    {
        // The listener lives only in this scope, so its port is free again before the serial
        // queries.
        const StreamingUnitListener listener (streamingListenPort);
        // The listen lasts streamingListenMs and is cut short by the stop signal; a true answer
        // ends the search with no units.
        if (stop.waitFor (streamingListenMs))
            return {};
        heard = listener.getSenders();
    }

    UnitList units;
    for (const auto& address : heard)
    {
        if (stop.isStopRequested())
            break;
        // Each sender heard must answer with a serial; empty or "Error" answers are dropped.
        const auto serial = linkSerialOf (address);
        if (serial.isNotEmpty() && serial != "Error")
            units.push_back ({ address, serial });
    }
    return units;
}

void PluginProcessor::publishDeviceList (const UnitList& units)
{
    // The device list is part of the tree, so it is rebuilt on the message thread.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<PluginProcessor> (this), units] {
        if (auto* self = weak.get(); self != nullptr && ! self->shuttingDown.load())
            self->rebuildDeviceList (units);
    });
}

void PluginProcessor::rebuildDeviceList (const UnitList& units)
{
    DeviceList::rebuild (apvts.state, units);
}

//==============================================================================
void PluginProcessor::confirmReconnect (const juce::String& address, const juce::String& serial, int port,
                                        const juce::String& rememberedSerial)
{
    // With no remembered unit, or when the found unit is the remembered one, it is adopted at
    // once.
    if (rememberedSerial.isEmpty() || serial == rememberedSerial)
        return adoptDevice (address, serial, port);

    // The remembered serial has changed since the search started, so this result is not used.
    if (savedSerial.isNotEmpty() && savedSerial != rememberedSerial)
    {
        reconnectInFlight.store (false);
        return;
    }

    // The old binding is let go, but SERIAL keeps the remembered unit's serial.
    releaseDevice (apvts.state, false, rememberedSerial);
    apvts.state.setProperty (DEVICE_FINDER_SEARCHING, false, nullptr);

    // No question is asked for a serial already declined, without an editor, or while one is
    // already open.
    if ((declined && serial == declinedSerial) || getActiveEditor() == nullptr || discardQuestionOpen)
    {
        reconnectInFlight.store (false);
        return;
    }

    discardQuestionOpen = true;
    // Stored before the answer, so a repeat search for the same unit is recognised after a
    // refusal.
    declinedSerial = serial;
    reconnectInFlight.store (false);
    askToDiscardSettings (address, serial, port, rememberedSerial);
}

void PluginProcessor::askToDiscardSettings (const juce::String& address, const juce::String& serial, int port,
                                            const juce::String& rememberedSerial)
{
    const auto message = "This plugin still holds the settings of device " + rememberedSerial
                         + ", which isn't on the network right now. Connecting to another device (" + serial + " at "
                         + address + ") will replace them with that device's current settings.\n\n"
                         + "Save a preset first if you want to keep them.";

    auto answer = [weak = juce::WeakReference<PluginProcessor> (this), address, serial, port, rememberedSerial] (bool ok) {
        auto* self = weak.get();
        if (self == nullptr)
            return;

        self->discardQuestionOpen = false;
        // Cancel clears the binding; Connect anyway keeps it for the adoption below.
        releaseDevice (self->apvts.state, ok, rememberedSerial);
        if (! ok)
        {
            // Later searches that find the same serial will not ask again until connectToDevice
            // binds that unit.
            self->declined = true;
            return;
        }

        self->declined = false;
        // The new unit becomes the remembered one, and no push is owed, so its own values replace
        // the plug-in's.
        self->savedSerial = serial;
        self->resyncArmed = false;
        self->pendingResync = false;
        self->adoptDevice (address, serial, port);
    };

    // Deleted by the destructor if it is still open then.
    discardQuestionWindow = new InfoWindow ("Discard current settings?", message, "Connect anyway", "Cancel",
                                            std::move (answer));
}

void PluginProcessor::adoptDevice (const juce::String& address, const juce::String& serial, int port)
{
    auto& state = apvts.state;
    // While set, valueTreePropertyChanged ignores the DEVICE_IP changes below, and connectToDevice
    // leaves reconnectInFlight to this method.
    applyingConnection.store (true);
    state.setProperty (DEVICE_IP, address, nullptr);
    if (port > 0)
        state.setProperty (DEVICE_PORT, port, nullptr);
    state.setProperty (SERIAL, serial, nullptr);
    // Connected only when a port is known.
    state.setProperty (CONNECTION, port > 0, nullptr);
    state.setProperty (DEVICE_FINDER_SEARCHING, false, nullptr);

    const auto remembered = savedSerial;
    connectToDevice (address, false);
    // connectToDevice may set savedSerial from the device list; a different remembered serial is
    // put back.
    if (remembered.isNotEmpty() && remembered != serial)
        savedSerial = remembered;

    // connectToDevice clears DEVICE_IP when the probe fails.
    if (state[DEVICE_IP].toString().isEmpty())
    {
        // The unit stopped answering between the search and the adoption:
        // no half-bound state, and an owed push stays owed.
        state.setProperty (CONNECTION, false, nullptr);
        state.setProperty (DEVICE_FINDER_SEARCHING, true, nullptr);
    }
    else if (port > 0 && pendingResync && serial == savedSerial)
    {
        pushAllParametersToDevice();
        pendingResync = false;
    }

    pruneDeviceList (state, address, serial);
    applyingConnection.store (false);
    reconnectInFlight.store (false);
}

void PluginProcessor::connectToDevice (const juce::String& address, bool resetResync)
{
    // An empty address unbinds only this copy of the address and returns.
    connectedIp = address;
    if (address.isEmpty())
        return;

    auto& state = apvts.state;
    linkSetConnectedIp (address);
    // A probe answer below 1 unbinds the unit and pauses sending until a later start-up ends.
    if (linkProbe (address) < 1)
    {
        state.setProperty (DEVICE_IP, juce::String(), nullptr);
        state.setProperty (CONNECTION, false, nullptr);
        connectedIp = {};
        pluginInitValue = true;
        return;
    }

    if (resetResync)
        pendingResync = false;

    const auto entry = state.getChildWithName (DEVICE_IP_LIST).getChildWithProperty (DEVICE_IP, address);
    const auto listedSerial = entry[SERIAL].toString();
    if (listedSerial.isNotEmpty())
    {
        state.setProperty (SERIAL, listedSerial, nullptr);
        savedSerial = listedSerial;
        // Binding a unit that was declined earlier lifts the refusal.
        if (declinedSerial == listedSerial)
        {
            declined = false;
            declinedSerial = {};
        }
    }

    connectedIp = address;
    savedDeviceIp = address;
    // Cleared so the next report counts as a change even if its text matches the last one; the
    // empty text is ignored by handleDeviceJson.
    state.setProperty (UDP_JSON_DATA_KNOBS, juce::String(), nullptr);
    state.setProperty (UDP_JSON_DATA_COMP, juce::String(), nullptr);
    // Sending waits until the unit's first report ends start-up.
    pluginInitValue = true;
    if (! applyingConnection.load())
        reconnectInFlight.store (false);
    // Set last, after the serial and flags it depends on.
    state.setProperty (DEVICE_IP, address, nullptr);
}

void PluginProcessor::releaseDevice (juce::ValueTree& state, bool keep, const juce::String& serial)
{
    // With keep true nothing changes.
    if (keep)
        return;

    clearBinding (state);
    state.setProperty (DEVICE_FINDER_RESULT, -1, nullptr);
    // SERIAL keeps the remembered unit's serial after the binding is cleared.
    if (serial.isNotEmpty())
        state.setProperty (SERIAL, serial, nullptr);
}

void PluginProcessor::clearBinding (juce::ValueTree& state)
{
    // In this order: listeners of DEVICE_IP see the port and the connection
    // of the unit being let go.
    state.setProperty (DEVICE_IP, juce::String(), nullptr);
    state.setProperty (DEVICE_PORT, 0, nullptr);
    state.setProperty (CONNECTION, false, nullptr);
}

void PluginProcessor::pruneDeviceList (juce::ValueTree& state, const juce::String& address, const juce::String& serial)
{
    auto list = state.getChildWithName (DEVICE_IP_LIST);
    if (address.isEmpty() || ! list.isValid())
        return;

    // Walks backwards, so removing a child does not skip the next one.
    for (int i = list.getNumChildren(); --i >= 0;)
    {
        const auto entry = list.getChild (i);
        if (entry[DEVICE_IP].toString() == address || (serial.isNotEmpty() && entry[SERIAL].toString() == serial))
            list.removeChild (i, nullptr);
    }

    // After pruning, the address and serial each appear in one entry only, at the end.
    list.appendChild (DeviceList::makeEntry (address, serial), nullptr);
}

float PluginProcessor::snapBalance (float balance)
{
    return UnitParameters::snapBalance (balance);
}

juce::String PluginProcessor::strictIpv4 (const juce::String& text)
{
    std::uint32_t address = 0;
    // The text comes back unchanged if it parses as IPv4, otherwise empty.
    return Platform::Ipv4Address::parse (text.toStdString(), address) ? text : juce::String();
}

void PluginProcessor::identifyDevice()
{
    if (shuttingDown.load() || deviceIp().isEmpty())
        return;

    // The current bypass value, or 0 if the parameter is missing, is handed to the blinker.
    const auto* bypass = apvts.getRawParameterValue (UnitParameters::idOf (UnitParameters::bypass));
    const float savedValue = bypass != nullptr ? bypass->load() : 0.0f;
    identifyBlinker = std::make_unique<IdentifyBlinker> (*this, savedValue);
}

void PluginProcessor::sendBypassToDevice (float value)
{
    knobSender.queueKnobValue (UnitParameters::idOf (UnitParameters::bypass), value, deviceIp(), httpPort());
}

//==============================================================================
void PluginProcessor::receiveFromOtherInstance (const juce::String& senderIp, int parameterNumber, float deviceValue)
{
    // Messages about any unit other than the bound one are ignored; an unbound instance takes
    // none.
    if (senderIp.isEmpty() || senderIp != deviceIp())
        return;

    if ((unsigned) parameterNumber < (unsigned) numParameterNumbers)
        suppressUntil[(size_t) parameterNumber].store (Platform::Clock::millisecondCounter() + (uint32_t) echoWindowMs);

    // Marks the value as external so the Dual Mono reaction skips it; the earlier flag is restored
    // for nested use.
    const bool previous = applyingExternalChange.exchange (true);
    applyDeviceValue (parameterNumber, deviceValue);
    applyingExternalChange.store (previous);
}

bool PluginProcessor::isEchoWindowOpen (int parameterNumber) const
{
    if ((unsigned) parameterNumber >= (unsigned) numParameterNumbers)
        return false;

    // Open while the deadline lies at most one window ahead: wrap-safe, and a
    // deadline never set (0) reads as closed.
    const auto ahead = suppressUntil[(size_t) parameterNumber].load() - Platform::Clock::millisecondCounter();
    // e.g. a deadline of now+50 gives ahead = 50, so the window is open; 51 ms later ahead wraps
    // to 2^32-1 and it reads as closed.
    return ahead != 0 && ahead <= (uint32_t) echoWindowMs;
}

juce::RangedAudioParameter* PluginProcessor::parameterForNumber (int number) const
{
    // Only numbers known to UnitParameters map to a parameter.
    return UnitParameters::exists (number) ? apvts.getParameter (juce::String (number)) : nullptr;
}

juce::String PluginProcessor::deviceIp() const
{
    return apvts.state[DEVICE_IP].toString();
}

int PluginProcessor::httpPort() const
{
    // defaultHttpPort when the property is missing.
    return (int) apvts.state.getProperty (HTTP_PORT, defaultHttpPort);
}

void PluginProcessor::applyDeviceValue (int parameterNumber, float deviceValue)
{
    // The scaling depends on the Dual Mono state; numbers it cannot scale are dropped.
    const auto value = DeviceValueScaling::fromDevice (parameterNumber, deviceValue, dualMono.load());
    if (! value.has_value())
        return;

    // For switches the scaled value is used as the normalised value; other parameters go through
    // their range.
    if (UnitParameters::isSwitch (parameterNumber))
    {
        if (auto* parameter = parameterForNumber (parameterNumber))
            if (! juce::approximatelyEqual (parameter->getValue(), *value))
                parameter->setValueNotifyingHost (*value);
        return;
    }

    setParameterFromDevice (parameterNumber, *value);
}

void PluginProcessor::setParameterFromDevice (int parameterNumber, float value)
{
    auto* parameter = parameterForNumber (parameterNumber);
    if (parameter == nullptr || ! std::isfinite (value))
        return;

    const auto& range = parameter->getNormalisableRange();
    // e.g. 200.004 on a 0..255 knob snaps to 200.0, which is about 0.784 normalised.
    const auto normalised = range.convertTo0to1 (range.snapToLegalValue (value));
    if (! juce::approximatelyEqual (parameter->getValue(), normalised))
        parameter->setValueNotifyingHost (normalised);
}

void PluginProcessor::pushAllParametersToDevice()
{
    const auto address = deviceIp();
    if (address.isEmpty())
        return;

    const auto port = httpPort();
    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || ranged->getParameterID() == styleParameterId)
            continue;

        const auto number = ranged->getParameterID().getIntValue();
        // Parameters the scaling cannot map to the unit are skipped.
        const auto deviceValue = DeviceValueScaling::toDevice (number, ranged->convertFrom0to1 (ranged->getValue()), dualMono.load());
        if (! deviceValue.has_value())
            continue;

        knobSender.queueKnobValue (ranged->getParameterID(), *deviceValue, address, port);
        const auto now = Platform::Clock::millisecondCounter();
        // The time and value recorded here are what isHeldBackAfterRestore compares the unit's
        // reports with.
        lastSentTime[(size_t) number].store (now == 0 ? 1u : now); // 0 means never pushed
        lastSentValue[(size_t) number].store (*deviceValue);
    }
}

void PluginProcessor::pushModeToDevice()
{
    auto* mode = parameterForNumber (UnitParameters::mode);
    if (mode == nullptr)
        return;

    const auto deviceValue = DeviceValueScaling::toDevice (UnitParameters::mode,
                                                           mode->convertFrom0to1 (mode->getValue()), dualMono.load());
    // Mode's unit value depends on the Dual Mono state, so it is sent again after a switch, but
    // not during start-up.
    if (deviceValue.has_value() && ! (bool) pluginInitValue.getValue())
        knobSender.queueKnobValue (mode->getParameterID(), *deviceValue, deviceIp(), httpPort());
}

void PluginProcessor::copyChannelOneToChannelTwo()
{
    for (const auto& [one, two] : UnitParameters::channelLinks)
    {
        auto* first = parameterForNumber (one);
        auto* second = parameterForNumber (two);
        if (first != nullptr && second != nullptr && ! juce::approximatelyEqual (second->getValue(), first->getValue()))
        {
            // Held before the change, so the unit's stale report of channel two is not applied
            // back over it.
            holdUntilTheUnitTakes (two, first->convertFrom0to1 (first->getValue()));
            // The listener sends the copied value to the unit like any other change.
            second->setValueNotifyingHost (first->getValue());
        }
    }
}

void PluginProcessor::migratePropertyToParameter (const juce::Identifier& property, const juce::String& parameterID)
{
    auto& state = apvts.state;
    if (! state.hasProperty (property))
        return;

    if (auto* parameter = apvts.getParameter (parameterID))
    {
        const auto value = (float) (double) state[property];
        const auto& range = parameter->getNormalisableRange();
        if (std::isfinite (value))
            parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
    }
    // Removed even when the parameter is missing or the value is not finite, so the migration runs
    // only once.
    state.removeProperty (property, nullptr);
}

void PluginProcessor::applyBypassChange (bool bypassed)
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        // Re-posted to the message thread, which owns the tree and the binding.
        juce::MessageManager::callAsync ([weak = juce::WeakReference<PluginProcessor> (this), bypassed] {
            if (auto* self = weak.get(); self != nullptr && ! self->shuttingDown.load())
                self->applyBypassChange (bypassed);
        });
        return;
    }

    // Only a real change of state goes further.
    if (std::exchange (lastAppliedBypass, bypassed) == bypassed)
        return;

    // Leaving bypass starts a search.
    if (! bypassed)
        return kickReconnect();

    auto& state = apvts.state;
    // The bound unit's serial is remembered so a later search prefers it.
    if (savedSerial.isEmpty() && state[SERIAL].toString().isNotEmpty())
        savedSerial = state[SERIAL].toString();

    ++searchGeneration; // a search under way must not bind the unit again
    clearBinding (state);
    // No search is shown while the host bypasses the plug-in.
    state.setProperty (DEVICE_FINDER_SEARCHING, false, nullptr);
}

void PluginProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == styleParameterId)
        return;

    const auto number = parameterID.getIntValue();

    // Host automation arrives on the audio thread, restored values on a host
    // thread: both go to the message thread, which owns the state tree.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        // Only the latest value of each number is kept until the message thread collects it.
        parameterHandOff.post (number, newValue);
        return;
    }

    handleParameterChange (number, newValue);
}

void PluginProcessor::handleParameterChange (int number, float newValue)
{
    if (shuttingDown.load() || ! UnitParameters::exists (number))
        return;

    // Handled first, so the scaling below already uses the new Dual Mono state.
    if (number == UnitParameters::dualMono)
        handleDualMonoChange (newValue);

    const auto parameterID = juce::String (number);
    // Nothing is sent while another instance's echo window is open or while the unit overrides
    // this control.
    if (isEchoWindowOpen (number) || isOverriddenByUnit (parameterID))
        return;

    const auto deviceValue = DeviceValueScaling::toDevice (number, newValue, dualMono.load());
    // Nothing is sent during start-up or when the number cannot be scaled.
    if (! deviceValue.has_value() || (bool) pluginInitValue.getValue())
        return;

    const auto address = deviceIp();
    knobSender.queueKnobValue (parameterID, *deviceValue, address, httpPort());
    // Other instances on the same unit get the value in unit scale.
    registry->broadcast (this, address, number, *deviceValue);
}

void PluginProcessor::handleDualMonoChange (float newValue)
{
    // exchange returns the old state, so a repeated value is seen as no change.
    const bool wasOn = dualMono.exchange (newValue >= 0.5f);
    const bool isOn = dualMono.load();
    // Mirrored into the tree every time, external changes included.
    apvts.state.setProperty (DUAL_MONO, isOn, nullptr);

    // A value from the unit or another instance, or no real change, neither re-sends Mode nor
    // copies channels.
    if (applyingExternalChange.load() || wasOn == isOn)
        return;

    pushModeToDevice();

    // A restore or preset load brings its own channel-two values: no copy
    // then, nor once one has been applied after this switch. The generation is
    // taken before the check: a restore that starts on a host thread after the
    // check has already raised it, so the copy gives way to it.
    const auto generation = storedValuesGeneration.load();
    if (isApplyingStoredValues())
        return;

    // The unit's reports of the switch and of Mode are held back until it has taken them.
    holdUntilTheUnitTakes (UnitParameters::dualMono, isOn ? 1.0f : 0.0f);
    if (auto* mode = parameterForNumber (UnitParameters::mode))
        holdUntilTheUnitTakes (UnitParameters::mode, mode->convertFrom0to1 (mode->getValue()));

    // Posted, so the copy reaches the host after the host's own call has
    // returned (a VST3 host drops notifications made inside it).
    if (isOn)
        juce::MessageManager::callAsync ([weak = juce::WeakReference<PluginProcessor> (this), generation] {
            if (auto* self = weak.get(); self != nullptr && ! self->shuttingDown.load())
                self->copyChannelsUnlessSuperseded (generation);
        });
}

void PluginProcessor::copyChannelsUnlessSuperseded (uint32_t generation)
{
    const juce::ScopedLock sl (storedValuesLock);
    // The copy runs only if no set of stored values arrived since it was decided, Dual Mono is
    // still on, and no restore or preset load is under way.
    if (generation == storedValuesGeneration.load() && dualMono.load() && ! isApplyingStoredValues())
        copyChannelOneToChannelTwo();
}

void PluginProcessor::holdUntilTheUnitTakes (int number, float plainValue)
{
    // Only what is really sent can be taken by the unit.
    if ((bool) pluginInitValue.getValue() || deviceIp().isEmpty())
        return;

    // Held in unit scale with the current time, so dualMonoHold can compare the unit's later
    // reports.
    if (const auto deviceValue = DeviceValueScaling::toDevice (number, plainValue, dualMono.load()))
        dualMonoHold.hold (number, *deviceValue, Platform::Clock::millisecondCounter());
}

bool PluginProcessor::isApplyingStoredValues() const
{
    // Listeners run before the preset store exists, during construction.
    return restoringState.load() || restoresPending.load() > 0
           || (presetManager != nullptr && presetManager->isLoadingPreset());
}

bool PluginProcessor::isOverriddenByUnit (const juce::String& parameterID) const
{
    const auto parameterChild = apvts.state.getChildWithProperty (PARAM_ID, parameterID);
    // True when the parameter's tree child has a MANUAL_OVERRIDE child with its flag set; a
    // missing child reads false.
    return (bool) parameterChild.getChildWithName (MANUAL_OVERRIDE)[MANUAL_OVERRIDE];
}

void PluginProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (shuttingDown.load())
        return;

    auto& state = apvts.state;
    if (property == BALANCE)
    {
        const auto address = deviceIp();
        if (address.isNotEmpty())
            knobSender.queueBalance (snapBalance ((float) (double) tree[BALANCE]), address, httpPort());
    }
    else if (property == BROADCAST)
    {
        // When broadcasting is switched off, the bound unit's port is read again.
        if (! (bool) tree[BROADCAST] && deviceIp().isNotEmpty())
            if (const auto port = linkPortOf (deviceIp()); port > 0)
                state.setProperty (DEVICE_PORT, port, nullptr);
    }
    else if (property == DEVICE_IP)
    {
        // Ignores the adoption's own changes and entries in the device list.
        if (applyingConnection.load() || tree.getParent().hasType (DEVICE_IP_LIST))
            return;

        const auto address = tree[DEVICE_IP].toString();
        if (address.isNotEmpty())
        {
            // An address set from outside searches for that unit without holding reports back for
            // a restore.
            resyncArmed = false;
            linkSetConnectedIp (address);
            kickReconnect();
        }
    }
    else if (property == UDP_CONNECTED)
    {
        // When the unit no longer answers, the plug-in unbinds it and a new search starts at once.
        if (linkIsDeviceAnswering() < 0)
        {
            connectToDevice ({});
            state.setProperty (CONNECTION, false, nullptr);
            state.setProperty (DEVICE_FINDER_SEARCHING, true, nullptr);
            lastReconnectAttempt = 0;
            kickReconnect();
        }
    }
    else if (property == UDP_JSON_DATA_KNOBS)
    {
        handleDeviceJson (tree[UDP_JSON_DATA_KNOBS].toString(), tree[DEVICE_IP].toString());
    }
    else if (property == UDP_JSON_DATA_COMP)
    {
        handleDeviceJson (tree[UDP_JSON_DATA_COMP].toString(), tree[DEVICE_IP].toString());
    }
    else if (property == PLUGIN_INIT)
    {
        // When start-up begins again, the last knob report is read once more.
        if ((bool) tree[PLUGIN_INIT])
            handleDeviceJson (tree[UDP_JSON_DATA_KNOBS].toString(), tree[DEVICE_IP].toString());
    }
}

void PluginProcessor::handleDeviceJson (const juce::String& jsonText, const juce::String& senderIp)
{
    // Only reports from the bound unit are read.
    if (jsonText.isEmpty() || ! UnitDatagram::isSameAddress (senderIp, deviceIp()))
        return;

    const auto report = DeviceJson::read (jsonText);
    if (report.check != DeviceJson::TextCheck::accepted)
        return;

    // Everything applied below counts as external: no Dual Mono reaction and no sending back.
    const bool previous = applyingExternalChange.exchange (true);
    for (const auto& knob : report.knobs)
    {
        const bool dragging = (bool) apvts.state[MOUSE_DRAG];
        // A control the unit overrides is always applied; others only when no drag is under way
        // and neither the restore filter nor the Dual Mono hold keeps them back.
        if (knob.overridden
            || (! dragging && ! isHeldBackAfterRestore (knob.number, knob.unitValue)
                && ! dualMonoHold.holdsBack (knob.number, knob.unitValue, Platform::Clock::millisecondCounter())))
            applyDeviceValue (knob.number, knob.unitValue);

        storeOverrideFlag (knob.number, knob.overridden);
    }

    // A report that ends start-up lets changes go out again.
    if (report.endsStartUp())
        pluginInitValue = false;

    // Meter values are taken unless the knobs part stopped the report.
    if (report.knobsOutcome != DeviceJson::KnobsOutcome::stopped)
    {
        if (report.meters.comp.has_value())
            apvts.state.setProperty (COMP, *report.meters.comp, nullptr);
        if (report.meters.compR.has_value())
            apvts.state.setProperty (COMP_R, *report.meters.compR, nullptr);
    }
    applyingExternalChange.store (previous);
}

bool PluginProcessor::isHeldBackAfterRestore (int number, float unitValue) const
{
    // A restore made on a host thread has set its values; its tree part,
    // with the filter, is still to come.
    if (restoresPending.load() > 0)
        return true;

    if (! resyncArmed)
        return false;

    // While armed, numbers outside the table are held back.
    if ((unsigned) number >= (unsigned) numParameterNumbers)
        return true;

    const auto sentAt = lastSentTime[(size_t) number].load();
    if (sentAt == 0)
        return true; // not pushed yet: the restored value stands

    // e.g. pushed 120 and the unit reports 120.3, which confirms it; a report of 90 is held until
    // restoreHoldMs has passed since the push.
    if (std::abs (unitValue - lastSentValue[(size_t) number].load()) < 0.5f)
        return false; // the unit confirms what was pushed

    return Platform::Clock::elapsedSince (sentAt, Platform::Clock::millisecondCounter()) < (uint32_t) restoreHoldMs;
}

void PluginProcessor::storeOverrideFlag (int number, bool overridden)
{
    auto parameterChild = apvts.state.getChildWithProperty (PARAM_ID, juce::String (number));
    // Parameters without a tree child get no flag.
    if (! parameterChild.isValid())
        return;

    auto flag = parameterChild.getChildWithName (MANUAL_OVERRIDE);
    if (flag.isValid())
    {
        flag.setProperty (MANUAL_OVERRIDE, overridden, nullptr);
        return;
    }

    // The first flag for a parameter is created as a new child.
    juce::ValueTree fresh (MANUAL_OVERRIDE);
    fresh.setProperty (MANUAL_OVERRIDE, overridden, nullptr);
    parameterChild.appendChild (fresh, nullptr);
}

void PluginProcessor::valueTreeRedirected (juce::ValueTree&)
{
    ++storedValuesGeneration; // a preset's values: no earlier Dual Mono copy over them
    // After the state is replaced, the Value objects follow the new tree's properties.
    pluginInitValue.referTo (apvts.state.getPropertyAsValue (PLUGIN_INIT, nullptr));
    devicePortValue.referTo (apvts.state.getPropertyAsValue (DEVICE_PORT, nullptr));
}
} // namespace QRV

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The host's entry point; each call makes a new processor that the host then owns.
    return new QRV::PluginProcessor();
}
