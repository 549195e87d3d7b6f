/*
 * The plug-in's processor. Construction registers the instance with the shared registry, starts
 * the supervision timer, fills the layout tables, opens the device link and writes the starting
 * state, and only then attaches the tree listener and the preset store. Audio passes through
 * untouched, and the host's bypass reaches the message thread through an async update. Tree and
 * parameter changes are routed to the exchange, supervision, adoption and intake collaborators.
 * The destructor stops everything in an order that keeps pool jobs from using what is freed.
 */
#include "processor/PluginProcessor.h"

#include "base/LeadingNumber.h"
#include "core/FrontPanelLayout.h"
#include "core/InstanceRegistry.h"
#include "gui/InfoWindow.h"
#include "gui/WrappedVLMEditor.h"
#include "platform/Folders.h"
#include "processor/IdentifyBlinker.h"
#include "service/PresetManager.h"

#include <cstdlib>

namespace QRV
{
namespace
{
    // The style parameter's id, made once as a juce::String for the layout.
    const juce::String styleParameterId { UnitParameters::styleParameterId };

    // No unit address is built in: a made-up default would send unasked
    // datagrams on every network where no unit answers a broadcast.
    const juce::String defaultFallbackAddress;
}

//==============================================================================
PluginProcessor::PluginProcessor()
    : CoreOwner (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "VELMOR", createParameterLayout()),
      registry (InstanceRegistry::getInstance())
{
    // The first weak reference must be made on the message thread.
    juce::WeakReference<PluginProcessor> firstReference (this);

    // The registry calls back with another instance's parameter changes and identify steps. Both
    // lambdas capture this, so the registry must drop the instance before the processor is gone,
    // as the destructor does.
    registry->add (
        this,
        [this] (const juce::String& deviceIp, int parameterNumber, float deviceValue) {
            receiveFromOtherInstance (deviceIp, parameterNumber, deviceValue);
        },
        [this] (const juce::String& deviceIp, InstanceRegistry::IdentifyStep step, float restoredValue) {
            intake.identifyStepElsewhere (deviceIp, step, restoredValue);
        });

    // 500 ms: each tick drives supervision and re-checks any open adoption question.
    startTimer (timerPeriodMs);
    buildLayoutTables();
    setupDeviceLink();
    setStartingState();
    // The listener is added after setupDeviceLink and setStartingState, so their writes to the
    // tree reach no valueTreePropertyChanged.
    apvts.state.addListener (this);
    // Made last among the tree's users, so isLoadingPreset answers false until this point.
    presetManager = std::make_unique<Service::PresetManager> (apvts, "Quorvane", "Velmora");
    devicePortValue.referTo (apvts.state.getPropertyAsValue (DEVICE_PORT, nullptr));
}

PluginProcessor::~PluginProcessor()
{
    // Set first, so timers, callbacks and jobs that check shuttingDown stop acting from here on.
    shuttingDown.exchange (true);
    jobStop->requestStop();

    // The collaborators stop asking, connecting and searching before the registry drops this
    // instance.
    adoption.closeQuestion();
    adoption.stopConnecting();
    session.stopAsking();
    supervision.stopSearching();

    registry->remove (this);
    // The others on the unit hold its Bypass reports back until told.
    if (identifyBlinker != nullptr && identifyBlinker->isRunning())
        registry->broadcastIdentify (this, identifyUnit, InstanceRegistry::IdentifyStep::ended, 0.0f);
    // The timer and any pending async update are cancelled so neither calls in while members are
    // being torn down.
    stopTimer();
    cancelPendingUpdate();

    link.requestStop();

    // Running jobs were told to stop above and every wait inside them is cut
    // short by it; they also hold their own references to the link objects,
    // so one that still outlives this wait touches nothing freed below.
    threadPool.removeAllJobs (true, poolJobWaitMs);

    link.closeReceiver();
    apvts.state.removeListener (this);
    link.close();
    // Clearing the weak references here makes the blinker's and any other holder's references read
    // null while the members below are still being destroyed.
    masterReference.clear();
    clearOwnerReferences();
}

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // One float parameter per knob row, each from 0 up to its row's maximum.
    for (const auto& row : FrontPanelRows::knobs)
        addFloatParameter (layout, row.number, row.name, row.maximum);

    addBoolParameter (layout, UnitParameters::bypass, "Bypass");
    addBoolParameter (layout, UnitParameters::autogain, "Autogain");
    addBoolParameter (layout, UnitParameters::dualMono, "Dual Mono");
    // Meter image runs 0..20 with default 0, and brightness runs 0..15 with default 8; neither is
    // automatable.
    addIntParameter (layout, UnitParameters::meterImage, "Meter Image", 20, 0);
    addIntParameter (layout, UnitParameters::brightness, "Display Brightness", 15, 8);

    // The style switch defaults to true (green), has id version 1 and is not automatable.
    layout.add (std::make_unique<juce::AudioParameterBool> (
        juce::ParameterID { styleParameterId, 1 }, "Device Style (Green)", true,
        juce::AudioParameterBoolAttributes().withAutomatable (false)));

    return layout;
}

void PluginProcessor::addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, int number,
                                         const juce::String& name, float maximum)
{
    // Linear range (skew 1) in steps of 0.01, with default 0.
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        FrontPanelLayout::idOf (number), name, juce::NormalisableRange<float> (0.0f, maximum, 0.01f, 1.0f, false), 0.0f));
}

void PluginProcessor::addBoolParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, int number,
                                        const juce::String& name)
{
    // Switches start off.
    layout.add (std::make_unique<juce::AudioParameterBool> (FrontPanelLayout::idOf (number), name, false));
}

void PluginProcessor::addIntParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, int number,
                                       const juce::String& name, int maximum, int defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterInt> (FrontPanelLayout::idOf (number), name, 0, maximum, defaultValue,
                                                           juce::AudioParameterIntAttributes().withAutomatable (false)));
}

void PluginProcessor::buildLayoutTables()
{
    FrontPanelLayout::addKnobRows (knobLayout);
    FrontPanelLayout::addSwitchRows (switchLayout);
}

int PluginProcessor::parseHttpPort (const char* text)
{
    const auto value = LeadingNumber::read (text, 65535);
    // Any value outside 1..65535 gives defaultHttpPort, so a read of 0 gives the default.
    return value >= 1 && value <= 65535 ? static_cast<int> (value) : defaultHttpPort;
}

void PluginProcessor::setupDeviceLink()
{
    // Every parameter with an id is listened to, so each change reaches parameterChanged and from
    // there the exchange.
    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            apvts.addParameterListener (withId->getParameterID(), this);

    auto& state = apvts.state;
    state.setProperty (PORT, 21, nullptr);
    state.setProperty (DEVICE_NAME, deviceName, nullptr);
    state.setProperty (DEVICE_QRV_TYPE, "VELMOR", nullptr);
    state.setProperty (PLUGIN_INIT, true, nullptr);
    state.setProperty (MOUSE_DRAG, false, nullptr);
    // The application data folder is the roaming one, under Quorvane/Velmora.
    state.setProperty (APPDATA_PATH,
                       Platform::Folders::roamingAppData().getChildFile ("Quorvane").getChildFile ("Velmora").getFullPathName(),
                       nullptr);

    // pluginInitValue is bound to PLUGIN_INIT before it is set, so the write goes into the tree;
    // valueTreeRedirected binds it again when the tree is replaced.
    pluginInitValue.referTo (state.getPropertyAsValue (PLUGIN_INIT, nullptr));
    pluginInitValue = true;

    // std::getenv gives a null pointer when the variable is unset.
    state.setProperty (HTTP_PORT, parseHttpPort (std::getenv ("QRV_DEVICE_HTTP_PORT")), nullptr);

    link.open (apvts, defaultFallbackAddress);
}

void PluginProcessor::setStartingState()
{
    auto& state = apvts.state;
    // Writes the same name setupDeviceLink already took from deviceName.
    state.setProperty (DEVICE_NAME, "VELMOR", nullptr);
    state.setProperty (DEVICE_FINDER_SEARCHING, true, nullptr);
    // The instance starts with no unit bound and with the search flagged as running.
    UnitBinding::clear (state);
}

bool PluginProcessor::isLoadingPreset() const
{
    // Listeners run before the preset store exists, during construction.
    return presetManager != nullptr && presetManager->isLoadingPreset();
}

//==============================================================================
void PluginProcessor::passThrough (juce::AudioBuffer<float>& buffer)
{
    // Denormal floats are flushed to zero while the block runs.
    const juce::ScopedNoDenormals noDenormals;

    // Input channels are left as they are; only outputs without an input are cleared.
    for (int channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        if (channel < buffer.getNumChannels())
            buffer.clear (channel, 0, buffer.getNumSamples());
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    passThrough (buffer);
    // exchange returns the old value, so only a switch between playing and bypassed triggers an
    // update; the audio thread never touches the tree itself.
    if (hostBypassed.exchange (false))
        triggerAsyncUpdate();
}

void PluginProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    passThrough (buffer);
    if (! hostBypassed.exchange (true))
        triggerAsyncUpdate();
}

void PluginProcessor::handleAsyncUpdate()
{
    // The latest hostBypassed value is applied, so several flips before one update collapse into a
    // single call with the final state.
    if (! shuttingDown.load())
        applyBypassChange (hostBypassed.load());
}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    // A reconnect is kicked when supervision says an editor opening calls for one.
    if (supervision.noteEditorOpened())
        kickReconnect();

    return new WrappedVLMEditor (*this);
}

//==============================================================================
void PluginProcessor::runPoolJob (PoolJob job)
{
    // No job is queued once shutdown has begun, so the destructor's pool wait sees no new work.
    if (shuttingDown.load())
        return;

    // The lambda holds its own copy of the jobStop pointer, so the stop signal lives as long as
    // any job that uses it.
    threadPool.addJob ([job = std::move (job), stop = jobStop] { job (*stop); });
}

juce::Component* PluginProcessor::askQuestion (const juce::String& title, const juce::String& message,
                                               const juce::String& confirmText, const juce::String& cancelText,
                                               std::function<void (bool)> answer)
{
    auto* editor = dynamic_cast<WrappedVLMEditor*> (getActiveEditor());
    auto* window = new InfoWindow (title, message, confirmText, cancelText, std::move (answer), editor == nullptr);
    if (editor != nullptr)
        editor->getPanel().notices.addMadeWindow (window);
    return window;
}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    session.getStateInformation (destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    session.setStateInformation (data, sizeInBytes);
}

void PluginProcessor::identifyDevice()
{
    const auto address = UnitBinding::addressOf (apvts.state);
    // Nothing is blinked during shutdown or without a bound unit address.
    if (shuttingDown.load() || address.isEmpty())
        return;

    const auto* bypass = apvts.getRawParameterValue (UnitParameters::idOf (UnitParameters::bypass));
    // The current Bypass value is saved for the blinker to put back; it is 0 when the parameter is
    // missing.
    const float savedValue = bypass != nullptr ? bypass->load() : 0.0f;
    identifyUnit = address;
    // started goes out before the blinker exists, so Bypass reports are held back before the first
    // toggle is sent.
    identifyStep (InstanceRegistry::IdentifyStep::started, 0.0f);
    // Replacing an earlier blinker destroys it, and its destructor stops its timer.
    identifyBlinker = std::make_unique<IdentifyBlinker> (*this, savedValue);
}

void PluginProcessor::identifyStep (InstanceRegistry::IdentifyStep step, float restoredValue)
{
    // The unit's reports of its Bypass are held back here and in the other
    // instances on the unit until it has the value put back.
    intake.identifyStep (step, restoredValue);
    registry->broadcastIdentify (this, identifyUnit, step, restoredValue);
}

void PluginProcessor::endIdentifyEarly()
{
    // A blink that ran out has already sent its last step, so only a running one is stopped and
    // announced as ended.
    if (identifyBlinker == nullptr || ! identifyBlinker->isRunning())
        return;

    identifyBlinker->stop();
    identifyStep (InstanceRegistry::IdentifyStep::ended, 0.0f);
}

void PluginProcessor::unitAddressChanged()
{
    // A blink is for the unit it began on: letting go of that unit (a rescan,
    // the host's bypass, another unit chosen) ends it, and no report of the
    // last unit is held or taken any more.
    intake.unitChanged();
    endIdentifyEarly();
}

//==============================================================================
void PluginProcessor::timerCallback()
{
    supervision.tick();
    adoption.dropQuestionThatNoLongerHolds();
}

void PluginProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Every parameter change this instance listens to goes straight to the exchange.
    exchange.parameterChanged (parameterID, newValue);
}

void PluginProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (shuttingDown.load())
        return;

    if (property == BALANCE)
    {
        // BALANCE is read as a double from the var and then narrowed to float.
        exchange.sendBalance ((float) (double) tree[BALANCE]);
    }
    else if (property == BROADCAST)
    {
        supervision.broadcastEnded (tree);
    }
    else if (property == DEVICE_IP)
    {
        // The unit list's entries name no unit of this instance's.
        if (tree.getParent().hasType (DEVICE_IP_LIST))
            return;

        // The intake drops reports of the former unit and any blink ends before adoption and
        // supervision react to the new address.
        unitAddressChanged();
        adoption.dropQuestionThatNoLongerHolds();
        // The adoption's own writes choose no unit.
        if (! adoption.isApplyingConnection())
            supervision.deviceAddressChosen (tree[DEVICE_IP].toString());
    }
    else if (property == UDP_CONNECTED)
    {
        supervision.streamChanged();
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
        // Only PLUGIN_INIT turning true replays the stored knob JSON, with the unit address as its
        // sender.
        if ((bool) tree[PLUGIN_INIT])
            handleDeviceJson (tree[UDP_JSON_DATA_KNOBS].toString(), tree[DEVICE_IP].toString());
    }
}

void PluginProcessor::valueTreeRedirected (juce::ValueTree&)
{
    storedValues.replaced(); // a preset's values: no earlier Dual Mono copy over them
    // The Values were bound to the old tree, so after a redirect they are bound again to the new
    // tree's properties.
    pluginInitValue.referTo (apvts.state.getPropertyAsValue (PLUGIN_INIT, nullptr));
    devicePortValue.referTo (apvts.state.getPropertyAsValue (DEVICE_PORT, nullptr));
}
} // namespace QRV

// The entry point the JUCE plug-in wrapper calls; each call makes a new instance, which the host
// then owns.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QRV::PluginProcessor();
}
