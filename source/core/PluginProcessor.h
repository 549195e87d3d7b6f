#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

#include "core/DeviceList.h"
#include "core/Identifiers.h"
#include "core/KnobLayoutRow.h"
#include "core/SwitchLayoutRow.h"
#include "core/ParameterHandOff.h"
#include "core/SentValueHold.h"
#include "core/UnitParameters.h"
#include "link/KnobBatchProcessor.h"
#include "link/OnDemandThreadPool.h"
#include "gui/InfoWindow.h"
#include "platform/StopSignal.h"

#include <utility>
#include <vector>


namespace Service
{
class PresetManager;
}

namespace QRV
{
class InstanceRegistry;
class DeviceFinder;
class TcpIp;
class Broadcast;
class UDPReceiver;

// The processor of every deliverable. Audio passes through untouched; the
// instance's real work is keeping one Velmora unit and the state tree in step.
class PluginProcessor : public juce::AudioProcessor,
                        private juce::Timer,
                        private juce::AsyncUpdater,
                        private juce::AudioProcessorValueTreeState::Listener,
                        private juce::ValueTree::Listener
{
public:
    class IdentifyBlinker;

    static constexpr int numParameterNumbers = UnitParameters::count;
    static constexpr int timerPeriodMs = 500;
    static constexpr int poolThreads = 3;
    static constexpr int poolJobWaitMs = 10000;
    static constexpr int defaultHttpPort = 80;
    static constexpr int64_t sweepIntervalMs = 15000;
    static constexpr int sweepJitterMs = 5000;
    static constexpr int64_t reconnectIntervalMs = 5000;
    static constexpr int restoreHoldMs = 2000;
    static constexpr int streamingListenPort = 50001;
    static constexpr int streamingListenMs = 1500;

    PluginProcessor();
    ~PluginProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return deviceName; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return deviceName; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // Device management entry points used by the editor and the registry.
    using UnitList = DeviceList::Units; // (address, serial) in order

    void kickReconnect();
    void rescanDevices();
    void identifyDevice();
    void connectToDevice (const juce::String& address, bool resetResync = true);
    void runDiscoverySweep();

    // The reconnect search (pool thread) and its hand-over to the message thread.
    void attemptReconnect (const juce::String& targetIp, const juce::String& expectedSerial,
                           const juce::String& rememberedSerial, uint32_t generation,
                           const Platform::StopSignal& stop);
    void confirmReconnect (const juce::String& address, const juce::String& serial, int port,
                           const juce::String& rememberedSerial);
    void adoptDevice (const juce::String& address, const juce::String& serial, int port);
    UnitList listenForStreamingDevices (const Platform::StopSignal& stop);
    void publishDeviceList (const UnitList& units);
    void rebuildDeviceList (const UnitList& units);

    static juce::String chooseDevice (const UnitList& units, const juce::String& preferredSerial);
    static void releaseDevice (juce::ValueTree& state, bool keep, const juce::String& serial);
    static void pruneDeviceList (juce::ValueTree& state, const juce::String& address, const juce::String& serial);

    // Balance as the unit takes it: clamped to -3..3, in steps of 0.5.
    static float snapBalance (float balance);

    // A dotted IPv4 address as text, or empty when the text is anything else.
    static juce::String strictIpv4 (const juce::String& text);

    // The JSON intake of the unit's knob and meter reports.
    void handleDeviceJson (const juce::String& jsonText, const juce::String& senderIp);

    // True while CONNECTION holds and a unit address is set.
    bool isConnected() const;
    void receiveFromOtherInstance (const juce::String& deviceIp, int parameterNumber, float deviceValue);
    void applyBypassChange (bool bypassed);

    //==============================================================================
    // Parameter traffic with the unit (message thread).
    void applyDeviceValue (int parameterNumber, float deviceValue);
    void setParameterFromDevice (int parameterNumber, float value);
    void pushAllParametersToDevice();
    void pushModeToDevice();
    void copyChannelOneToChannelTwo();
    void migratePropertyToParameter (const juce::Identifier& property, const juce::String& parameterID);
    void sendBypassToDevice (float value);

    // True while the 50 ms echo window opened for a parameter number by another
    // instance's change is still open.
    bool isEchoWindowOpen (int parameterNumber) const;

    static constexpr int echoWindowMs = 50;

    // The unit's HTTP port from the text of QRV_DEVICE_HTTP_PORT, read the way
    // atol reads it; anything outside 1..65535 (or no text) gives 80.
    static int parseHttpPort (const char* text);

    // Runs a job on the worker pool. The job gets the instance's stop signal:
    // every wait inside it must be cut short by it, so that the destructor's
    // wait for the pool ends promptly.
    void runPoolJob (std::function<void (const Platform::StopSignal&)> job);

    //==============================================================================
    // The instance's members, shared with the device-management code and the
    // editor. The state tree belongs to the message thread.
    juce::AudioProcessorValueTreeState apvts;
    const juce::String deviceName { "VELMOR" };
    juce::String connectedIp;
    bool lastAppliedBypass = false;
    std::atomic<bool> dualMono { false };
    std::atomic<bool> applyingExternalChange { false };
    OnDemandThreadPool threadPool { poolThreads };
    std::shared_ptr<InstanceRegistry> registry;
    std::shared_ptr<DeviceFinder> deviceFinder;
    std::shared_ptr<TcpIp> tcpIp;
    std::shared_ptr<Broadcast> broadcast;
    std::unique_ptr<UDPReceiver> udpReceiver;
    std::unique_ptr<Service::PresetManager> presetManager;
    juce::Value pluginInitValue;
    std::atomic<bool> shuttingDown { false };
    std::atomic<bool> editorOpenedOnce { false };
    std::atomic<bool> initialised { false };
    std::atomic<bool> reconnectInFlight { false };
    std::atomic<bool> applyingConnection { false };
    std::atomic<bool> hostBypassed { false };
    int64_t lastReconnectAttempt = 0;
    std::atomic<bool> sweepInFlight { false };
    int64_t lastSweep = 0;
    int64_t sweepJitter = 0;
    bool pendingResync = false;
    juce::String savedSerial;
    juce::String savedDeviceIp;
    bool resyncArmed = false;
    // Millisecond-counter values, compared only by unsigned 32-bit differences
    // so the counter's wrap breaks nothing. lastSentTime 0 means never pushed.
    std::array<std::atomic<uint32_t>, numParameterNumbers> suppressUntil {};
    std::array<std::atomic<uint32_t>, numParameterNumbers> lastSentTime {};
    std::array<std::atomic<float>, numParameterNumbers> lastSentValue {};
    juce::String declinedSerial;
    bool declined = false;
    bool discardQuestionOpen = false;
    juce::Component::SafePointer<InfoWindow> discardQuestionWindow;
    juce::OwnedArray<KnobLayoutRow> knobLayout;
    juce::OwnedArray<SwitchLayoutRow> switchLayout;
    KnobBatchProcessor knobSender;
    ParameterHandOff parameterHandOff { [this] (int number, float value) { handleParameterChange (number, value); },
                                        [this] { return restoresPending.load() == 0; } };
    juce::Value devicePortValue;
    std::unique_ptr<IdentifyBlinker> identifyBlinker;

    // Set while a state restore or a preset load applies its values: the Dual
    // Mono copy must not overwrite the channel-two values it brings.
    std::atomic<bool> restoringState { false };

    // Restores made on a host thread whose tree part still waits for the
    // message thread. Meanwhile their values' changes wait in the hand-off and
    // the unit's reports are held back.
    std::atomic<int> restoresPending { 0 };

    // Counts the sets of stored values applied (restores, preset loads). A Dual
    // Mono copy decided before the latest one is dropped; the lock keeps a copy
    // and a restore's values from interleaving.
    std::atomic<uint32_t> storedValuesGeneration { 0 };
    juce::CriticalSection storedValuesLock;

    // The unit's reports of what the Dual Mono switch just changed (the switch,
    // Mode, the channel-two copy) are held back until the unit has taken it.
    SentValueHold dualMonoHold;

    // Counts reconnect searches; a search's result is dropped once a later
    // search, a rescan or a host bypass has superseded it.
    std::atomic<uint32_t> searchGeneration { 0 };

    // Shared with every pool job; set by the destructor before it waits for them.
    const std::shared_ptr<Platform::StopSignal> jobStop = Platform::StopSignal::create();

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    static void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout&, int number,
                                   const juce::String& name, float maximum);
    static void addBoolParameter (juce::AudioProcessorValueTreeState::ParameterLayout&, int number,
                                  const juce::String& name);
    static void addIntParameter (juce::AudioProcessorValueTreeState::ParameterLayout&, int number,
                                 const juce::String& name, int maximum, int defaultValue);

    void buildLayoutTables();
    void setupDeviceLink();
    void writeDeviceSettings();
    bool isCurrentUnitTheSavedOne();
    bool isHeldBackAfterRestore (int number, float unitValue) const;
    void storeOverrideFlag (int number, bool overridden);

    int linkProbe (const juce::String& address);
    int linkCheckRightDevice();
    juce::String linkSerialOf (const juce::String& address);
    int linkPortOf (const juce::String& address);
    int linkFindDevice();
    int linkIsDeviceAnswering();
    void linkSetConnectedIp (const juce::String& address);
    UnitList linkBroadcastResults();
    juce::String linkLastFoundAddress();
    void linkBroadcastToAllInterfaces();
    void restoreFromXml (const juce::XmlElement& xml, bool valuesApplied);
    void applyRestoredValues (const juce::XmlElement& xml);
    void copyChannelsUnlessSuperseded (uint32_t generation);
    void holdUntilTheUnitTakes (int number, float plainValue);
    void askToDiscardSettings (const juce::String& address, const juce::String& serial, int port,
                               const juce::String& rememberedSerial);
    void setStartingState();
    static void clearBinding (juce::ValueTree& state);
    void passThrough (juce::AudioBuffer<float>& buffer);

    void timerCallback() override;
    void handleAsyncUpdate() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleParameterChange (int number, float newValue);
    void handleDualMonoChange (float newValue);
    bool isOverriddenByUnit (const juce::String& parameterID) const;
    bool isApplyingStoredValues() const;
    juce::RangedAudioParameter* parameterForNumber (int number) const;
    juce::String deviceIp() const;
    int httpPort() const;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeRedirected (juce::ValueTree&) override;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
} // namespace QRV
