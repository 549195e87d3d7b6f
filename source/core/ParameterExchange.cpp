#include "core/ParameterExchange.h"

#include "core/DeviceValueScaling.h"
#include "base/Identifiers.h"
#include "core/InstanceRegistry.h"
#include "core/CoreOwner.h"
#include "core/StoredValues.h"
#include "core/UnitBinding.h"
#include "link/KnobBatchProcessor.h"
#include "platform/Clock.h"

#include <cmath>

namespace QRV
{
namespace
{
    const juce::String styleParameterId { UnitParameters::styleParameterId };
}

ParameterExchange::ParameterExchange (CoreOwner& processor, juce::AudioProcessorValueTreeState& parameterState,
                                      KnobBatchProcessor& sender, InstanceRegistry& instances, StoredValues& stored,
                                      juce::Value& pluginInit, const std::atomic<bool>& stopping)
    : owner (processor),
      apvts (parameterState),
      knobSender (sender),
      registry (instances),
      storedValues (stored),
      pluginInitValue (pluginInit),
      shuttingDown (stopping),
      parameterHandOff ([this] (int number, float value) { deliverWaiting (number, value); },
                        [this] { return ! storedValues.hasPendingRestores(); })
{
}

ParameterExchange::~ParameterExchange()
{
    stopTimer();
}

//==============================================================================
void ParameterExchange::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == styleParameterId)
        return;

    const auto number = parameterID.getIntValue();

    if (! juce::MessageManager::existsAndIsCurrentThread() || holdingChanges)
    {
        if (UnitParameters::exists (number))
            postedBesideStoredValues[(size_t) number].store (! holdingChanges && ! storedValues.isSettingValuesHere());
        parameterHandOff.post (number, newValue);
        return;
    }

    // A restore's value of this parameter that still waits for the unit's
    // answer is older than this change: sent after it, it would undo it.
    if (storedValues.hasPendingRestores())
        parameterHandOff.drop (number);

    // Values from the unit and other instances are applied on this thread; a
    // change from another thread went to the hand-off above and is the host's.
    handleParameterChange (number, newValue, externalSourceOf (number, newValue));
}

void ParameterExchange::deliverWaiting (int number, float value)
{
    // A restore's answer delivers the changes made beside it with its own.
    const bool beside = UnitParameters::exists (number) && postedBesideStoredValues[(size_t) number].exchange (false);
    handleParameterChange (number, value, std::nullopt, beside);
}

void ParameterExchange::handleParameterChange (int number, float newValue, std::optional<Source> external,
                                               bool besideStoredValues)
{
    if (shuttingDown.load() || ! UnitParameters::exists (number))
        return;

    if (number == UnitParameters::dualMono)
        handleDualMonoChange (newValue, external.has_value(), besideStoredValues);

    const auto parameterID = juce::String (number);
    if (isEchoWindowOpen (number) || isOverriddenByUnit (parameterID))
        return;

    const auto deviceValue = DeviceValueScaling::toDevice (number, newValue, dualMono.load());
    if (! deviceValue.has_value() || isStartingUp())
        return;

    // The unit has its own value already. Sent back, it would arrive after a
    // hand turning the knob has moved it on, and set it a step back.
    const auto address = deviceIp();
    if (external != Source::unit)
        knobSender.queueKnobValue (parameterID, *deviceValue, address, httpPort());
    registry.broadcast (&owner, address, number, *deviceValue);
}

void ParameterExchange::handleDualMonoChange (float newValue, bool external, bool besideStoredValues)
{
    const bool wasOn = dualMono.exchange (newValue >= 0.5f);
    const bool isOn = dualMono.load();
    apvts.state.setProperty (DUAL_MONO, isOn, nullptr);

    if (external || wasOn == isOn)
        return;

    pushModeToDevice();

    // A restore or preset load brings its own channel-two values: no copy
    // while they are applied, nor once one has been applied after this
    // switch. The generation is taken before the check: a restore that starts
    // on a host thread after the check has already raised it, so the copy
    // gives way to it. A restore that waits for the unit's answer has set its
    // values before this switch: the copy is made over them, as it is for a
    // switch the host made meanwhile and the answer delivers with them.
    const auto generation = storedValues.currentGeneration();
    if (storedValues.isApplying() && ! besideStoredValues)
        return;

    holdUntilTheUnitTakes (UnitParameters::dualMono, isOn ? 1.0f : 0.0f);
    if (auto* mode = parameterForNumber (UnitParameters::mode))
        holdUntilTheUnitTakes (UnitParameters::mode, mode->convertFrom0to1 (mode->getValue()));

    // Made a moment later: the copy reaches the host after the host's own
    // call has returned (a VST3 host drops notifications made inside it), and
    // a host that restores right after its change, on another thread once it
    // has flushed its queue of edits (validators do), has its restore
    // supersede the copy rather than receive the copy's edits after it.
    if (isOn)
    {
        copyDecidedAt.store (generation);
        startTimer (copyDelayMs);
    }
}

void ParameterExchange::timerCallback()
{
    stopTimer();
    if (! shuttingDown.load())
        copyChannelsUnlessSuperseded (copyDecidedAt.load());
}

void ParameterExchange::copyChannelsUnlessSuperseded (uint32_t generation)
{
    storedValues.runUnlessSuperseded (generation, [this] {
        if (! dualMono.load())
            return;

        // The restore's channel-two values wait to be sent by the unit's
        // answer: the copy's take their place there, and go by the same
        // answer, after the channel-one values they were copied from.
        std::optional<HeldChanges> withTheRestore;
        if (storedValues.hasPendingRestores())
            withTheRestore.emplace (*this);
        copyChannelOneToChannelTwo();
    });
}

void ParameterExchange::holdUntilTheUnitTakes (int number, float plainValue)
{
    // Only what is really sent can be taken by the unit.
    if (isStartingUp() || deviceIp().isEmpty())
        return;

    if (const auto deviceValue = DeviceValueScaling::toDevice (number, plainValue, dualMono.load()))
        dualMonoHold.hold (number, *deviceValue, Platform::Clock::millisecondCounter());
}

bool ParameterExchange::isHeldForDualMono (int number, float unitValue, uint32_t now)
{
    return dualMonoHold.holdsBack (number, unitValue, now);
}

void ParameterExchange::takeDualMonoFromParameter()
{
    if (auto* dualMonoParameter = apvts.getParameter (UnitParameters::idOf (UnitParameters::dualMono)))
    {
        dualMono.store (dualMonoParameter->getValue() >= 0.5f);
        apvts.state.setProperty (DUAL_MONO, dualMono.load(), nullptr);
    }
}

bool ParameterExchange::isOverriddenByUnit (const juce::String& parameterID) const
{
    const auto parameterChild = apvts.state.getChildWithProperty (PARAM_ID, parameterID);
    return (bool) parameterChild.getChildWithName (MANUAL_OVERRIDE)[MANUAL_OVERRIDE];
}

//==============================================================================
void ParameterExchange::receiveFromOtherInstance (const juce::String& senderIp, int parameterNumber, float deviceValue)
{
    if (senderIp.isEmpty() || senderIp != deviceIp())
        return;

    if ((unsigned) parameterNumber < (unsigned) numParameterNumbers)
        suppressUntil[(size_t) parameterNumber].store (Platform::Clock::millisecondCounter() + (uint32_t) echoWindowMs);

    const ExternalChange external (*this, Source::otherInstance, parameterNumber, deviceValue);
    applyDeviceValue (parameterNumber, deviceValue);
}

void ParameterExchange::applyUnitValue (int parameterNumber, float unitValue)
{
    const ExternalChange external (*this, Source::unit, parameterNumber, unitValue);
    applyDeviceValue (parameterNumber, unitValue);
}

std::optional<ParameterExchange::Source> ParameterExchange::externalSourceOf (int number, float newValue) const
{
    if (! applying.has_value() || applying->number != number)
        return std::nullopt;

    // Both sides are whole numbers in the unit's scale.
    const auto sent = DeviceValueScaling::toDevice (number, newValue, dualMono.load());
    if (! sent.has_value() || std::abs (*sent - applying->deviceValue) >= 0.5f)
        return std::nullopt;
    return applying->source;
}

std::optional<float> ParameterExchange::asTheListenerSends (int number, float deviceValue) const
{
    // The value applyDeviceValue gives the parameter, snapped as the
    // parameter snaps it, then scaled back to the unit.
    auto* parameter = parameterForNumber (number);
    const auto value = DeviceValueScaling::fromDevice (number, deviceValue, dualMono.load());
    if (parameter == nullptr || ! value.has_value())
        return std::nullopt;

    const auto held = parameter->getNormalisableRange().snapToLegalValue (*value);
    return DeviceValueScaling::toDevice (number, held, dualMono.load());
}

bool ParameterExchange::isEchoWindowOpen (int parameterNumber) const
{
    if ((unsigned) parameterNumber >= (unsigned) numParameterNumbers)
        return false;

    // Open while the deadline lies at most one window ahead: wrap-safe, and a
    // deadline never set (0) reads as closed.
    const auto ahead = suppressUntil[(size_t) parameterNumber].load() - Platform::Clock::millisecondCounter();
    return ahead != 0 && ahead <= (uint32_t) echoWindowMs;
}

void ParameterExchange::applyDeviceValue (int parameterNumber, float deviceValue)
{
    const auto value = DeviceValueScaling::fromDevice (parameterNumber, deviceValue, dualMono.load());
    if (! value.has_value())
        return;

    if (UnitParameters::isSwitch (parameterNumber))
    {
        if (auto* parameter = parameterForNumber (parameterNumber))
            if (! juce::approximatelyEqual (parameter->getValue(), *value))
                parameter->setValueNotifyingHost (*value);
        return;
    }

    setParameterFromDevice (parameterNumber, *value);
}

void ParameterExchange::setParameterFromDevice (int parameterNumber, float value)
{
    auto* parameter = parameterForNumber (parameterNumber);
    if (parameter == nullptr || ! std::isfinite (value))
        return;

    const auto& range = parameter->getNormalisableRange();
    const auto normalised = range.convertTo0to1 (range.snapToLegalValue (value));
    if (! juce::approximatelyEqual (parameter->getValue(), normalised))
        parameter->setValueNotifyingHost (normalised);
}

//==============================================================================
void ParameterExchange::pushAllParametersToDevice()
{
    const auto address = deviceIp();
    if (address.isEmpty())
        return;

    const auto port = httpPort();
    for (auto* parameter : owner.getParameters())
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

void ParameterExchange::forgetPushes()
{
    for (auto& sent : lastSentTime)
        sent.store (0);
}

void ParameterExchange::pushModeToDevice()
{
    auto* mode = parameterForNumber (UnitParameters::mode);
    if (mode == nullptr)
        return;

    const auto deviceValue = DeviceValueScaling::toDevice (UnitParameters::mode,
                                                           mode->convertFrom0to1 (mode->getValue()), dualMono.load());
    if (deviceValue.has_value() && ! isStartingUp())
        knobSender.queueKnobValue (mode->getParameterID(), *deviceValue, deviceIp(), httpPort());
}

void ParameterExchange::copyChannelOneToChannelTwo()
{
    for (const auto& [one, two] : UnitParameters::channelLinks)
    {
        auto* first = parameterForNumber (one);
        auto* second = parameterForNumber (two);
        if (first != nullptr && second != nullptr && ! juce::approximatelyEqual (second->getValue(), first->getValue()))
        {
            holdUntilTheUnitTakes (two, first->convertFrom0to1 (first->getValue()));
            second->setValueNotifyingHost (first->getValue());
        }
    }
}

void ParameterExchange::sendBypassToDevice (float value)
{
    knobSender.queueKnobValue (UnitParameters::idOf (UnitParameters::bypass), value, deviceIp(), httpPort());
}

void ParameterExchange::sendBalance (float balance)
{
    const auto address = deviceIp();
    if (address.isNotEmpty())
        knobSender.queueBalance (UnitParameters::snapBalance (balance), address, httpPort());
}

//==============================================================================
ParameterExchange::ExternalChange::ExternalChange (ParameterExchange& owner, Source source, int number, float deviceValue)
    : exchange (owner), previous (owner.applying)
{
    // A number without a parameter changes nothing, so it marks nothing.
    if (const auto sent = exchange.asTheListenerSends (number, deviceValue))
        exchange.applying = AppliedValue { number, *sent, source };
    else
        exchange.applying.reset();
}

ParameterExchange::ExternalChange::~ExternalChange()
{
    exchange.applying = previous;
}

ParameterExchange::HeldChanges::HeldChanges (ParameterExchange& owner) : exchange (owner), previous (owner.holdingChanges)
{
    exchange.holdingChanges = true;
}

ParameterExchange::HeldChanges::~HeldChanges()
{
    exchange.holdingChanges = previous;
}

juce::RangedAudioParameter* ParameterExchange::parameterForNumber (int number) const
{
    return UnitParameters::exists (number) ? apvts.getParameter (juce::String (number)) : nullptr;
}

juce::String ParameterExchange::deviceIp() const
{
    return UnitBinding::addressOf (apvts.state);
}

int ParameterExchange::httpPort() const
{
    return UnitBinding::httpPortOf (apvts.state);
}

bool ParameterExchange::isStartingUp() const
{
    return (bool) pluginInitValue.getValue();
}
} // namespace QRV
