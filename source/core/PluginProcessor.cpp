#include "core/PluginProcessor.h"

#include "core/IdentifyBlinker.h"
#include "core/InstanceRegistry.h"
#include "gui/WrappedVLMEditor.h"
#include "link/UDPReceiver.h"
#include "core/DeviceValueScaling.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "qrv_broadcast/Broadcast.h"
#include "qrv_device_finder/DeviceFinder.h"
#include "qrv_tcp_ip/TcpIp.h"
#include "service/PresetManager.h"

#include <cstdlib>

namespace QRV
{
namespace
{
    const juce::String styleParameterId { "vlm_style_green" };

    // Built in when no setting names another unit: the address a unit has
    // after a factory reset on its own link-local network.
    const juce::String defaultFallbackAddress { "169.254.1.100" };

    struct KnobRowSpec
    {
        int number;
        const char* name;
        float maximum;
        int x, y;
    };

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
    constexpr int knobWidth = 139;
    constexpr int knobHeight = 140;

    constexpr SwitchRowSpec switchRows[] {
        { 14, "Bypass", 643, 385, 60 },
        { 5, "Autogain", 1510, 223, 80 },
        { 22, "Dual Mono", 9, 223, 80 },
    };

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

    registry->add (this, [this] (const juce::String& deviceIp, int parameterNumber, float deviceValue) {
        receiveFromOtherInstance (deviceIp, parameterNumber, deviceValue);
    });

    startTimer (timerPeriodMs);
    buildLayoutTables();
    setupDeviceLink();
    setStartingState();
    apvts.state.addListener (this);
    presetManager = std::make_unique<Service::PresetManager> (apvts, "Quorvane", "Velmora");
    devicePortValue.referTo (apvts.state.getPropertyAsValue (DEVICE_PORT, nullptr));
}

PluginProcessor::~PluginProcessor()
{
    shuttingDown.exchange (true);
    jobStop->requestStop();

    if (discardQuestionWindow != nullptr)
        delete discardQuestionWindow.getComponent();

    registry->remove (this);
    stopTimer();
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
    masterReference.clear();
}

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& row : knobRows)
        addFloatParameter (layout, row.number, row.name, row.maximum);

    addBoolParameter (layout, 14, "Bypass");
    addBoolParameter (layout, 5, "Autogain");
    addBoolParameter (layout, 22, "Dual Mono");
    addIntParameter (layout, 6, "Meter Image", 20, 0);
    addIntParameter (layout, 7, "Display Brightness", 15, 8);

    layout.add (std::make_unique<juce::AudioParameterBool> (
        juce::ParameterID { styleParameterId, 1 }, "Device Style (Green)", true,
        juce::AudioParameterBoolAttributes().withAutomatable (false)));

    return layout;
}

void PluginProcessor::addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, int number,
                                         const juce::String& name, float maximum)
{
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

void PluginProcessor::buildLayoutTables()
{
    for (const auto& row : knobRows)
        knobLayout.add (new KnobLayoutRow { idOf (row.number), row.name, 0.0f, row.maximum, 0.0f,
                                            { row.x, row.y, knobWidth, knobHeight } });

    for (const auto& row : switchRows)
        switchLayout.add (new SwitchLayoutRow { idOf (row.number), row.name, false,
                                                { row.x, row.y, row.size, row.size } });
}

int PluginProcessor::parseHttpPort (const char* text)
{
    if (text == nullptr)
        return defaultHttpPort;

    // atol's reading: leading white space, an optional sign, the leading digits.
    // Accumulation stops once the value is out of range, so no text overflows.
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;

    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = (*text++ == '-');

    long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        value = value * 10 + (*text - '0');
        if (value > 65535)
            return defaultHttpPort;
    }

    if (negative || value < 1)
        return defaultHttpPort;

    return static_cast<int> (value);
}

void PluginProcessor::setupDeviceLink()
{
    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            apvts.addParameterListener (withId->getParameterID(), this);

    auto& state = apvts.state;
    state.setProperty (PORT, 21, nullptr);
    state.setProperty (DEVICE_NAME, deviceName, nullptr);
    state.setProperty (DEVICE_QRV_TYPE, "VELMOR", nullptr);
    state.setProperty (PLUGIN_INIT, true, nullptr);
    state.setProperty (MOUSE_DRAG, false, nullptr);
    state.setProperty (APPDATA_PATH,
                       Platform::Folders::roamingAppData().getChildFile ("Quorvane").getChildFile ("Velmora").getFullPathName(),
                       nullptr);

    pluginInitValue.referTo (state.getPropertyAsValue (PLUGIN_INIT, nullptr));
    pluginInitValue = true;

    state.setProperty (HTTP_PORT, parseHttpPort (std::getenv ("QRV_DEVICE_HTTP_PORT")), nullptr);

    const auto name = state.getProperty (DEVICE_NAME).toString();
    broadcast = std::make_shared<Broadcast> (name, state);
    broadcast->fallbackAddress = defaultFallbackAddress;
    tcpIp = std::make_shared<TcpIp> (name, state);
    deviceFinder = std::make_shared<DeviceFinder> (*tcpIp, *broadcast, state);
    udpReceiver = std::make_unique<UDPReceiver> (apvts);
}

void PluginProcessor::setStartingState()
{
    auto& state = apvts.state;
    state.setProperty (DEVICE_NAME, "VELMOR", nullptr);
    state.setProperty (DEVICE_FINDER_SEARCHING, true, nullptr);
    state.setProperty (DEVICE_IP, juce::String(), nullptr);
    state.setProperty (DEVICE_PORT, 0, nullptr);
    state.setProperty (CONNECTION, false, nullptr);
}

//==============================================================================
void PluginProcessor::passThrough (juce::AudioBuffer<float>& buffer)
{
    const juce::ScopedNoDenormals noDenormals;

    // Input channels are left as they are; only outputs without an input are cleared.
    for (int channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        if (channel < buffer.getNumChannels())
            buffer.clear (channel, 0, buffer.getNumSamples());
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    passThrough (buffer);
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
    if (! shuttingDown.load())
        applyBypassChange (hostBypassed.load());
}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    if (! editorOpenedOnce.exchange (true))
        kickReconnect();

    return new WrappedVLMEditor (*this);
}

//==============================================================================
void PluginProcessor::runPoolJob (std::function<void (const Platform::StopSignal&)> job)
{
    if (shuttingDown.load())
        return;

    threadPool.addJob ([job = std::move (job), stop = jobStop] { job (*stop); });
}

//==============================================================================
void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType()))
        return;

    const auto restored = juce::ValueTree::fromXml (*xml);
    for (auto* parameter : getParameters())
    {
        auto* withId = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (withId == nullptr)
            continue;

        const auto child = restored.getChildWithProperty (PARAM_ID, withId->getParameterID());
        if (child.hasProperty (PARAM_VALUE))
            withId->setValueNotifyingHost (withId->convertTo0to1 (static_cast<float> (child[PARAM_VALUE])));
    }
    initialised.store (true);
}

//==============================================================================
void PluginProcessor::timerCallback()
{
    if (shuttingDown.load())
        return;

    initialised.store (true);
}

void PluginProcessor::kickReconnect()
{
}

void PluginProcessor::rescanDevices()
{
}

void PluginProcessor::identifyDevice()
{
    if (shuttingDown.load() || deviceIp().isEmpty())
        return;

    const auto* bypass = apvts.getRawParameterValue ("14");
    const float savedValue = bypass != nullptr ? bypass->load() : 0.0f;
    identifyBlinker = std::make_unique<IdentifyBlinker> (*this, savedValue);
}

void PluginProcessor::sendBypassToDevice (float value)
{
    knobSender.queueKnobValue ("14", value, deviceIp(), httpPort());
}

void PluginProcessor::connectToDevice (const juce::String& address)
{
    juce::ignoreUnused (address);
}

//==============================================================================
void PluginProcessor::receiveFromOtherInstance (const juce::String& senderIp, int parameterNumber, float deviceValue)
{
    if (senderIp.isEmpty() || senderIp != deviceIp())
        return;

    if ((unsigned) parameterNumber < (unsigned) numParameterNumbers)
        suppressUntil[(size_t) parameterNumber].store (Platform::Clock::millisecondCounter() + (uint32_t) echoWindowMs);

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
    return ahead != 0 && ahead <= (uint32_t) echoWindowMs;
}

juce::RangedAudioParameter* PluginProcessor::parameterForNumber (int number) const
{
    return DeviceValueScaling::hasParameter (number) ? apvts.getParameter (juce::String (number)) : nullptr;
}

juce::String PluginProcessor::deviceIp() const
{
    return apvts.state[DEVICE_IP].toString();
}

int PluginProcessor::httpPort() const
{
    return (int) apvts.state.getProperty (HTTP_PORT, defaultHttpPort);
}

void PluginProcessor::applyDeviceValue (int parameterNumber, float deviceValue)
{
    const auto value = DeviceValueScaling::fromDevice (parameterNumber, deviceValue, dualMono.load());
    if (! value.has_value())
        return;

    if (DeviceValueScaling::isBoolNumber (parameterNumber))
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
        const auto deviceValue = DeviceValueScaling::toDevice (number, ranged->convertFrom0to1 (ranged->getValue()), dualMono.load());
        if (! deviceValue.has_value())
            continue;

        knobSender.queueKnobValue (ranged->getParameterID(), *deviceValue, address, port);
        const auto now = Platform::Clock::millisecondCounter();
        lastSentTime[(size_t) number].store (now == 0 ? 1u : now); // 0 means never pushed
        lastSentValue[(size_t) number].store (*deviceValue);
    }
}

void PluginProcessor::pushModeToDevice()
{
    auto* mode = parameterForNumber (DeviceValueScaling::modeNumber);
    if (mode == nullptr)
        return;

    const auto deviceValue = DeviceValueScaling::toDevice (DeviceValueScaling::modeNumber,
                                                           mode->convertFrom0to1 (mode->getValue()), dualMono.load());
    if (deviceValue.has_value() && ! (bool) pluginInitValue.getValue())
        knobSender.queueKnobValue (mode->getParameterID(), *deviceValue, deviceIp(), httpPort());
}

void PluginProcessor::copyChannelOneToChannelTwo()
{
    static constexpr std::pair<int, int> links[] { { 0, 15 }, { 1, 16 }, { 2, 17 }, { 3, 18 },
                                                   { 8, 19 }, { 11, 20 }, { 12, 21 } };
    for (const auto& [one, two] : links)
    {
        auto* first = parameterForNumber (one);
        auto* second = parameterForNumber (two);
        if (first != nullptr && second != nullptr && ! juce::approximatelyEqual (second->getValue(), first->getValue()))
            second->setValueNotifyingHost (first->getValue());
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
    state.removeProperty (property, nullptr);
}

void PluginProcessor::applyBypassChange (bool bypassed)
{
    lastAppliedBypass = bypassed;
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
        parameterHandOff.post (number, newValue);
        return;
    }

    handleParameterChange (number, newValue);
}

void PluginProcessor::handleParameterChange (int number, float newValue)
{
    if (shuttingDown.load() || ! DeviceValueScaling::hasParameter (number))
        return;

    if (number == 22)
        handleDualMonoChange (newValue);

    const auto parameterID = juce::String (number);
    if (isEchoWindowOpen (number) || isOverriddenByUnit (parameterID))
        return;

    const auto deviceValue = DeviceValueScaling::toDevice (number, newValue, dualMono.load());
    if (! deviceValue.has_value() || (bool) pluginInitValue.getValue())
        return;

    const auto address = deviceIp();
    knobSender.queueKnobValue (parameterID, *deviceValue, address, httpPort());
    registry->broadcast (this, address, number, *deviceValue);
}

void PluginProcessor::handleDualMonoChange (float newValue)
{
    const bool wasOn = dualMono.exchange (newValue >= 0.5f);
    const bool isOn = dualMono.load();
    apvts.state.setProperty (DUAL_MONO, isOn, nullptr);

    if (applyingExternalChange.load() || wasOn == isOn)
        return;

    // Posted, so the copy reaches the host after the host's own call has
    // returned (a VST3 host drops notifications made inside it). A restore or
    // preset load brings its own channel-two values: no copy then.
    if (isOn && ! restoringState.load())
    {
        juce::MessageManager::callAsync ([weak = juce::WeakReference<PluginProcessor> (this)] {
            if (auto* self = weak.get(); self != nullptr && self->dualMono.load() && ! self->restoringState.load())
                self->copyChannelOneToChannelTwo();
        });
    }
    pushModeToDevice();
}

bool PluginProcessor::isOverriddenByUnit (const juce::String& parameterID) const
{
    const auto parameterChild = apvts.state.getChildWithProperty (PARAM_ID, parameterID);
    return (bool) parameterChild.getChildWithName (MANUAL_OVERRIDE)[MANUAL_OVERRIDE];
}

void PluginProcessor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
}

void PluginProcessor::valueTreeRedirected (juce::ValueTree&)
{
    devicePortValue.referTo (apvts.state.getPropertyAsValue (DEVICE_PORT, nullptr));
}
} // namespace QRV

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QRV::PluginProcessor();
}
