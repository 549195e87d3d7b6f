#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

#include "core/CoreOwner.h"
#include "core/DeviceAdoption.h"
#include "core/DeviceIntake.h"
#include "core/DeviceLink.h"
#include "base/DeviceList.h"
#include "core/DeviceSupervision.h"
#include "core/InstanceRegistry.h"
#include "base/Identifiers.h"
#include "core/KnobLayoutRow.h"
#include "core/ParameterExchange.h"
#include "core/RememberedUnit.h"
#include "core/SessionState.h"
#include "core/StoredValues.h"
#include "core/SwitchLayoutRow.h"
#include "core/UnitBinding.h"
#include "base/UnitParameters.h"
#include "link/KnobBatchProcessor.h"
#include "base/OnDemandThreadPool.h"
#include "platform/StopSignal.h"

namespace Service
{
class PresetManager;
}

namespace QRV
{
class InstanceRegistry;

// The processor of every deliverable. Audio passes through untouched; the
// instance's real work is keeping one Velmora unit and the state tree in step.
// It owns the instance's parts and hands each concern to a collaborator:
// supervision (timer, searches, bypass), adoption (binding a unit found),
// parameter exchange (changes to and from the unit), device intake (the
// unit's JSON reports) and the session state (blob and device settings).
class PluginProcessor : public CoreOwner,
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
    static constexpr int defaultHttpPort = UnitBinding::defaultHttpPort;
    static constexpr int64_t sweepIntervalMs = DeviceSupervision::sweepIntervalMs;
    static constexpr int sweepJitterMs = DeviceSupervision::sweepJitterMs;
    static constexpr int64_t reconnectIntervalMs = DeviceSupervision::reconnectIntervalMs;
    static constexpr int restoreHoldMs = DeviceIntake::restoreHoldMs;
    static constexpr int streamingListenPort = DeviceSupervision::streamingListenPort;
    static constexpr int streamingListenMs = DeviceSupervision::streamingListenMs;
    static constexpr int echoWindowMs = ParameterExchange::echoWindowMs;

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
    // What the editor reaches through the processor.
    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return apvts; }
    const juce::AudioProcessorValueTreeState& getValueTreeState() const noexcept { return apvts; }
    const juce::OwnedArray<KnobLayoutRow>& getKnobLayout() const noexcept { return knobLayout; }
    const juce::OwnedArray<SwitchLayoutRow>& getSwitchLayout() const noexcept { return switchLayout; }
    Service::PresetManager& getPresetManager() const noexcept { return *presetManager; }

    // The address that the last connect by address accepted; empty when none.
    const juce::String& getConnectedIp() const noexcept override { return adoption.getConnectedIp(); }

    //==============================================================================
    // Device management entry points used by the editor and the registry.
    using UnitList = DeviceList::Units; // (address, serial) in order

    void kickReconnect() { supervision.kickReconnect(); }
    void rescanDevices() { supervision.rescanDevices(); }
    void identifyDevice();
    int connectToDevice (const juce::String& address, bool resetResync = true, ConnectEnded ended = {}) override
    {
        return adoption.connectToDevice (address, resetResync, std::move (ended));
    }
    void cancelConnect (int ticket) override { adoption.cancelConnect (ticket); }
    void cancelAnyConnect() override { adoption.cancelAnyConnect(); }
    void runDiscoverySweep() { supervision.runDiscoverySweep(); }

    // The reconnect search (pool thread) and its hand-over to the message thread.
    void attemptReconnect (const juce::String& targetIp, const juce::String& expectedSerial,
                           const juce::String& rememberedSerial, uint32_t generation, const Platform::StopSignal& stop)
    {
        supervision.attemptReconnect (targetIp, expectedSerial, rememberedSerial, generation, stop);
    }
    void confirmReconnect (const juce::String& address, const juce::String& serial, int port,
                           const juce::String& rememberedSerial) override
    {
        adoption.confirmReconnect (address, serial, port, rememberedSerial);
    }
    void adoptDevice (const juce::String& address, const juce::String& serial, int port) { adoption.adoptDevice (address, serial, port); }
    UnitList listenForStreamingDevices (const Platform::StopSignal& stop) { return supervision.listenForStreamingDevices (stop); }
    void publishDeviceList (const UnitList& units) { supervision.publishDeviceList (units); }
    void rebuildDeviceList (const UnitList& units) { supervision.rebuildDeviceList (units); }

    static juce::String chooseDevice (const UnitList& units, const juce::String& preferredSerial)
    {
        return DeviceSupervision::chooseDevice (units, preferredSerial);
    }
    static void releaseDevice (juce::ValueTree& state, bool keep, const juce::String& serial)
    {
        DeviceAdoption::releaseDevice (state, keep, serial);
    }
    static void pruneDeviceList (juce::ValueTree& state, const juce::String& address, const juce::String& serial)
    {
        DeviceAdoption::pruneDeviceList (state, address, serial);
    }

    // Balance as the unit takes it: clamped to -3..3, in steps of 0.5.
    static float snapBalance (float balance) { return UnitParameters::snapBalance (balance); }

    // A dotted IPv4 address as text, or empty when the text is anything else.
    static juce::String strictIpv4 (const juce::String& text) { return SessionState::strictIpv4 (text); }

    // The JSON intake of the unit's knob and meter reports.
    void handleDeviceJson (const juce::String& jsonText, const juce::String& senderIp) { intake.handleDeviceJson (jsonText, senderIp); }

    // True while CONNECTION holds and a unit address is set.
    bool isConnected() const { return UnitBinding::isConnected (apvts.state); }
    void receiveFromOtherInstance (const juce::String& deviceIp, int parameterNumber, float deviceValue)
    {
        intake.receiveFromOtherInstance (deviceIp, parameterNumber, deviceValue);
    }
    void applyBypassChange (bool bypassed) { supervision.applyBypassChange (bypassed); }

    //==============================================================================
    // Parameter traffic with the unit (message thread).
    void applyDeviceValue (int parameterNumber, float deviceValue) { exchange.applyDeviceValue (parameterNumber, deviceValue); }
    void setParameterFromDevice (int parameterNumber, float value) { exchange.setParameterFromDevice (parameterNumber, value); }
    void pushAllParametersToDevice() { exchange.pushAllParametersToDevice(); }
    void pushModeToDevice() { exchange.pushModeToDevice(); }
    void copyChannelOneToChannelTwo() { exchange.copyChannelOneToChannelTwo(); }
    void migratePropertyToParameter (const juce::Identifier& property, const juce::String& parameterID)
    {
        session.migratePropertyToParameter (property, parameterID);
    }
    void sendBypassToDevice (float value) { exchange.sendBypassToDevice (value); }

    // True while the 50 ms echo window opened for a parameter number by another
    // instance's change is still open.
    bool isEchoWindowOpen (int parameterNumber) const { return exchange.isEchoWindowOpen (parameterNumber); }

    // The unit's HTTP port from the text of QRV_DEVICE_HTTP_PORT, read the way
    // atol reads it; anything outside 1..65535 (or no text) gives 80.
    static int parseHttpPort (const char* text);

    // Runs a job on the worker pool. The job gets the instance's stop signal:
    // every wait inside it must be cut short by it, so that the destructor's
    // wait for the pool ends promptly.
    void runPoolJob (PoolJob job) override;

private:
    friend class PluginProcessorTestAccess;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    static void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout&, int number,
                                   const juce::String& name, float maximum);
    static void addBoolParameter (juce::AudioProcessorValueTreeState::ParameterLayout&, int number,
                                  const juce::String& name);
    static void addIntParameter (juce::AudioProcessorValueTreeState::ParameterLayout&, int number,
                                 const juce::String& name, int maximum, int defaultValue);

    void identifyStep (InstanceRegistry::IdentifyStep step, float restoredValue);
    void endIdentifyEarly();
    void unitAddressChanged();
    void buildLayoutTables();
    void setupDeviceLink();
    void writeDeviceSettings() { session.writeDeviceSettings(); }
    void setStartingState();
    void passThrough (juce::AudioBuffer<float>& buffer);

    void timerCallback() override;
    void handleAsyncUpdate() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeRedirected (juce::ValueTree&) override;

    //==============================================================================
    // The state tree belongs to the message thread.
    juce::AudioProcessorValueTreeState apvts;
    const juce::String deviceName { "VELMOR" };
    OnDemandThreadPool threadPool { poolThreads };
    std::shared_ptr<InstanceRegistry> registry;

    // Shared with every pool job; set by the destructor before it waits for them.
    const std::shared_ptr<Platform::StopSignal> jobStop = Platform::StopSignal::create();
    DeviceLink link { jobStop };

    std::unique_ptr<Service::PresetManager> presetManager;
    juce::Value pluginInitValue;
    std::atomic<bool> shuttingDown { false };
    std::atomic<bool> hostBypassed { false };
    juce::OwnedArray<KnobLayoutRow> knobLayout;
    juce::OwnedArray<SwitchLayoutRow> switchLayout;
    KnobBatchProcessor knobSender;

    RememberedUnit remembered;
    StoredValues storedValues { [this] { return isLoadingPreset(); } };
    ParameterExchange exchange { *this, apvts, knobSender, *registry, storedValues, pluginInitValue, shuttingDown };
    DeviceIntake intake { apvts, exchange, storedValues, remembered, pluginInitValue };
    DeviceSupervision supervision { *this, apvts, link, *registry, remembered, shuttingDown };
    DeviceAdoption adoption { *this,          apvts,
                              link,           supervision,
                              exchange,       remembered,
                              pluginInitValue,
                              [this] (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                                      const juce::String& cancelText, std::function<void (bool)> answer) {
                                  return askQuestion (title, message, confirmText, cancelText, std::move (answer));
                              },
                              shuttingDown };
    SessionState session { *this, apvts, link, supervision, exchange, storedValues, remembered, pluginInitValue, shuttingDown };

    juce::Value devicePortValue;
    std::unique_ptr<IdentifyBlinker> identifyBlinker;
    juce::String identifyUnit; // the address the blink goes to

    bool isLoadingPreset() const;

    // The adoption's questions, in the instance's own message window: in
    // its turn among the open editor's windows, at once when none is open.
    juce::Component* askQuestion (const juce::String& title, const juce::String& message,
                                  const juce::String& confirmText, const juce::String& cancelText,
                                  std::function<void (bool)> answer);

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
} // namespace QRV
