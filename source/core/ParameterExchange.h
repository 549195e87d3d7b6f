#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/ParameterHandOff.h"
#include "core/SentValueHold.h"
#include "base/UnitParameters.h"

#include <array>
#include <atomic>
#include <cstdint>

class KnobBatchProcessor;

namespace QRV
{
class InstanceRegistry;
class CoreOwner;
class StoredValues;

// The parameters' traffic with the unit: every change bound for the unit
// (scaled and queued, and handed to the other instances on the same unit),
// Dual Mono with its channel-two copy and Mode re-send, the echo windows of
// other instances' changes, the push of all parameters, and the values that
// come back from the unit or another instance.
class ParameterExchange : private juce::Timer
{
public:
    static constexpr int numParameterNumbers = UnitParameters::count;
    static constexpr int echoWindowMs = 50;
    // How long after Dual Mono is switched on channel one is copied.
    static constexpr int copyDelayMs = 100;

    ParameterExchange (CoreOwner& owner, juce::AudioProcessorValueTreeState& apvts, KnobBatchProcessor& knobSender,
                       InstanceRegistry& registry, StoredValues& storedValues, juce::Value& pluginInitValue,
                       const std::atomic<bool>& shuttingDown);
    ~ParameterExchange() override;

    // The parameter listener, on whatever thread changed the parameter: host
    // automation arrives on the audio thread, restored values on a host
    // thread; both go to the message thread, which owns the state tree.
    void parameterChanged (const juce::String& parameterID, float newValue);

    // Message thread: hands the changes waiting from other threads on now.
    void deliverPending() { parameterHandOff.deliverPending(); }

    void receiveFromOtherInstance (const juce::String& senderIp, int parameterNumber, float deviceValue);

    // True while the echo window opened for a parameter number by another
    // instance's change is still open.
    bool isEchoWindowOpen (int parameterNumber) const;

    void applyDeviceValue (int parameterNumber, float deviceValue);
    void setParameterFromDevice (int parameterNumber, float value);
    void pushAllParametersToDevice();
    void pushModeToDevice();
    void copyChannelOneToChannelTwo();
    void sendBypassToDevice (float value);
    void sendBalance (float balance);

    // Takes the Dual Mono state from its parameter (once restored values are in).
    void takeDualMonoFromParameter();

    // Marks a value that came from the unit or another instance for as long
    // as it lives, on the message thread: the Dual Mono reaction leaves such a
    // change alone, and a value of the unit's own is not sent back to it (it
    // is still handed to the other instances on the same unit).
    class ExternalChange
    {
    public:
        enum class Source
        {
            unit,
            otherInstance
        };

        ExternalChange (ParameterExchange& exchange, Source source);
        ~ExternalChange();

    private:
        std::atomic<bool>& external;
        std::atomic<bool>& fromUnit;
        const bool previousExternal;
        const bool previousFromUnit;
        JUCE_DECLARE_NON_COPYABLE (ExternalChange)
    };

    // When each parameter number was last pushed (0: never) and with what
    // value, in the unit's scale: what the restore filter checks reports by.
    uint32_t pushTimeOf (int number) const { return lastSentTime[(size_t) number].load(); }
    float pushValueOf (int number) const { return lastSentValue[(size_t) number].load(); }
    void forgetPushes();

    // True while the unit's report of `unitValue` still predates what the
    // Dual Mono switch just changed.
    bool isHeldForDualMono (int number, float unitValue, uint32_t now);

private:
    friend class PluginProcessorTestAccess;

    void handleParameterChange (int number, float newValue, bool fromTheUnit);
    void handleDualMonoChange (float newValue);
    void timerCallback() override;
    void copyChannelsUnlessSuperseded (uint32_t generation);
    void holdUntilTheUnitTakes (int number, float plainValue);
    bool isOverriddenByUnit (const juce::String& parameterID) const;
    juce::RangedAudioParameter* parameterForNumber (int number) const;
    juce::String deviceIp() const;
    int httpPort() const;
    bool isStartingUp() const;

    CoreOwner& owner;
    juce::AudioProcessorValueTreeState& apvts;
    KnobBatchProcessor& knobSender;
    InstanceRegistry& registry;
    StoredValues& storedValues;
    juce::Value& pluginInitValue;
    const std::atomic<bool>& shuttingDown;

    std::atomic<bool> dualMono { false };
    std::atomic<bool> applyingExternalChange { false };
    // Set while the unit's own report is applied (message thread only).
    std::atomic<bool> applyingUnitValue { false };

    // Millisecond-counter values, compared only by unsigned 32-bit differences
    // so the counter's wrap breaks nothing. lastSentTime 0 means never pushed.
    std::array<std::atomic<uint32_t>, numParameterNumbers> suppressUntil {};
    std::array<std::atomic<uint32_t>, numParameterNumbers> lastSentTime {};
    std::array<std::atomic<float>, numParameterNumbers> lastSentValue {};

    // The unit's reports of what the Dual Mono switch just changed (the switch,
    // Mode, the channel-two copy) are held back until the unit has taken it.
    SentValueHold dualMonoHold;

    // The set of stored values the pending channel-two copy was decided on.
    std::atomic<uint32_t> copyDecidedAt { 0 };

    ParameterHandOff parameterHandOff;

    JUCE_DECLARE_NON_COPYABLE (ParameterExchange)
};
} // namespace QRV
