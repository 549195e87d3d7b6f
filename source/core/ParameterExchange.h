#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/ParameterHandOff.h"
#include "core/SentValueHold.h"
#include "base/UnitParameters.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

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

    // Where a value being applied came from.
    enum class Source
    {
        unit,
        otherInstance
    };

private:
    // A value from outside being applied: its number, the value the listener
    // will send for it (the parameter's own snapping and the scaling back
    // done), and where it came from.
    struct AppliedValue
    {
        int number = -1;
        float deviceValue = 0.0f;
        Source source = Source::unit;
    };

public:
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

    // For as long as it lives, on the message thread, the changes made on
    // this thread wait in the hand-off too, as other threads' changes do: a
    // restore's values are set at once and sent once the unit has answered.
    class HeldChanges
    {
    public:
        explicit HeldChanges (ParameterExchange& exchange);
        ~HeldChanges();

    private:
        ParameterExchange& exchange;
        const bool previous;
        JUCE_DECLARE_NON_COPYABLE (HeldChanges)
    };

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

    // Marks, for as long as it lives and on the message thread, the one value
    // that the unit or another instance gives parameter `number` (`deviceValue`
    // in the unit's scale). That change is told apart from any other made
    // meanwhile (a host that links controls sets another one at once) by
    // number and value: the Dual Mono reaction leaves it alone, and the unit's
    // own value is not sent back to it (it is still handed to the other
    // instances on the same unit); every other change goes out as usual.
    class ExternalChange
    {
    public:
        ExternalChange (ParameterExchange& exchange, Source source, int number, float deviceValue);
        ~ExternalChange();

    private:
        ParameterExchange& exchange;
        const std::optional<AppliedValue> previous;
        JUCE_DECLARE_NON_COPYABLE (ExternalChange)
    };

    // Applies the unit's own report of one control (the JSON intake).
    void applyUnitValue (int parameterNumber, float unitValue);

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

    void handleParameterChange (int number, float newValue, std::optional<Source> external,
                                bool besideStoredValues = false);
    void handleDualMonoChange (float newValue, bool external, bool besideStoredValues);
    void deliverWaiting (int number, float value);
    std::optional<Source> externalSourceOf (int number, float newValue) const;
    std::optional<float> asTheListenerSends (int number, float deviceValue) const;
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
    // The value from outside being applied now (message thread only).
    std::optional<AppliedValue> applying;

    // This thread's changes go to the hand-off (message thread only).
    bool holdingChanges = false;

    // Per number: the change waiting in the hand-off was made beside a set of
    // stored values (host automation while a restore waits), not by it.
    std::array<std::atomic<bool>, numParameterNumbers> postedBesideStoredValues {};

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
