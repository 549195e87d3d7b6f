#include "core/DeviceIntake.h"

#include "core/DeviceJson.h"
#include "core/DeviceValueScaling.h"
#include "base/Identifiers.h"
#include "core/ParameterExchange.h"
#include "core/RememberedUnit.h"
#include "core/StoredValues.h"
#include "core/UnitBinding.h"
#include "link/UnitDatagram.h"
#include "platform/Clock.h"

#include <cmath>

namespace QRV
{
DeviceIntake::DeviceIntake (juce::AudioProcessorValueTreeState& parameterState, ParameterExchange& parameterExchange,
                            StoredValues& stored, RememberedUnit& unit, juce::Value& pluginInit)
    : apvts (parameterState), exchange (parameterExchange), storedValues (stored), remembered (unit), pluginInitValue (pluginInit)
{
}

void DeviceIntake::handleDeviceJson (const juce::String& jsonText, const juce::String& senderIp)
{
    if (jsonText.isEmpty() || ! UnitDatagram::isSameAddress (senderIp, UnitBinding::addressOf (apvts.state)))
        return;

    const auto report = DeviceJson::read (jsonText);
    if (report.check != DeviceJson::TextCheck::accepted)
        return;

    for (const auto& knob : report.knobs)
    {
        const auto now = Platform::Clock::millisecondCounter();
        const bool dragging = (bool) apvts.state[MOUSE_DRAG];
        // Identify's blinking is the unit's Bypass alone, even when the unit
        // says a hand is on the switch: the instance's Bypass stays.
        if (! isHeldForIdentify (knob.number, knob.unitValue, now)
            && (knob.overridden
                || (! dragging && ! isHeldBackAfterRestore (knob.number, knob.unitValue)
                    && ! exchange.isHeldForDualMono (knob.number, knob.unitValue, now))))
            exchange.applyUnitValue (knob.number, knob.unitValue);

        storeOverrideFlag (knob.number, knob.overridden);
    }

    if (report.endsStartUp())
        pluginInitValue = false;

    if (report.knobsOutcome != DeviceJson::KnobsOutcome::stopped)
    {
        if (report.meters.comp.has_value())
            apvts.state.setProperty (COMP, *report.meters.comp, nullptr);
        if (report.meters.compR.has_value())
            apvts.state.setProperty (COMP_R, *report.meters.compR, nullptr);
    }
}

void DeviceIntake::receiveFromOtherInstance (const juce::String& senderIp, int parameterNumber, float deviceValue)
{
    // Before this instance's restore has reached the unit, the other
    // instance's value is what the unit had before it: taken, the push would
    // send it back to the unit in place of the restored one.
    if (isHeldBackAfterRestore (parameterNumber, deviceValue))
        return;

    exchange.receiveFromOtherInstance (senderIp, parameterNumber, deviceValue);
}

void DeviceIntake::identifyStep (InstanceRegistry::IdentifyStep step, float restoredValue)
{
    ownIdentifyRunning = step == InstanceRegistry::IdentifyStep::started;
    applyIdentifyStep (step, restoredValue);
}

void DeviceIntake::identifyStepElsewhere (const juce::String& senderIp, InstanceRegistry::IdentifyStep step,
                                          float restoredValue)
{
    if (senderIp.isEmpty() || ! UnitDatagram::isSameAddress (senderIp, UnitBinding::addressOf (apvts.state)))
        return;

    // Another instance's identify ending doesn't end this one's own blink.
    if (ownIdentifyRunning && step != InstanceRegistry::IdentifyStep::started)
        return;

    applyIdentifyStep (step, restoredValue);
}

void DeviceIntake::unitChanged()
{
    if (identifyHold.end())
        stopTimer();
}

void DeviceIntake::applyIdentifyStep (InstanceRegistry::IdentifyStep step, float restoredValue)
{
    const auto now = Platform::Clock::millisecondCounter();
    switch (step)
    {
        case InstanceRegistry::IdentifyStep::started:
            identifyHold.begin (now);
            timeTheHold (now);
            return;

        case InstanceRegistry::IdentifyStep::lastRequestSent:
            identifyHold.lastRequestSent (restoredValue, now);
            timeTheHold (now);
            // The unit streams a report only when something in it changed:
            // the one held last may already show the value put back.
            takeTheLatestReport();
            return;

        case InstanceRegistry::IdentifyStep::ended:
            // The unit keeps what the last tick left; it is followed from
            // the report it streamed last.
            if (identifyHold.end())
            {
                stopTimer();
                takeTheLatestReport();
            }
            return;
    }
}

void DeviceIntake::timeTheHold (uint32_t now)
{
    const auto remaining = identifyHold.remainingMs (now);
    if (remaining > 0)
        startTimer ((int) remaining);
    else
        stopTimer();
}

void DeviceIntake::timerCallback()
{
    // A hold that nobody ends runs out: the unit is followed again, from the
    // report it streamed last.
    const auto now = Platform::Clock::millisecondCounter();
    if (identifyHold.expire (now))
    {
        stopTimer();
        takeTheLatestReport();
        return;
    }
    timeTheHold (now);
}

void DeviceIntake::takeTheLatestReport()
{
    handleDeviceJson (apvts.state[UDP_JSON_DATA_KNOBS].toString(), UnitBinding::addressOf (apvts.state));
}

bool DeviceIntake::isHeldForIdentify (int number, float unitValue, uint32_t now)
{
    if (number != UnitParameters::bypass)
        return false;

    const auto bypass = DeviceValueScaling::fromDevice (number, unitValue, false);
    return bypass.has_value() && identifyHold.holdsBack (*bypass, now);
}

bool DeviceIntake::isHeldBackAfterRestore (int number, float unitValue) const
{
    // A restore has set its values; its part on the message thread, or the
    // unit's answer to it, with the filter, is still to come.
    if (storedValues.hasPendingRestores())
        return true;

    if (! remembered.resyncArmed)
        return false;

    if ((unsigned) number >= (unsigned) ParameterExchange::numParameterNumbers)
        return true;

    const auto sentAt = exchange.pushTimeOf (number);
    if (sentAt == 0)
        return true; // not pushed yet: the restored value stands

    if (std::abs (unitValue - exchange.pushValueOf (number)) < 0.5f)
        return false; // the unit confirms what was pushed

    return Platform::Clock::elapsedSince (sentAt, Platform::Clock::millisecondCounter()) < (uint32_t) restoreHoldMs;
}

void DeviceIntake::storeOverrideFlag (int number, bool overridden)
{
    auto parameterChild = apvts.state.getChildWithProperty (PARAM_ID, juce::String (number));
    if (! parameterChild.isValid())
        return;

    auto flag = parameterChild.getChildWithName (MANUAL_OVERRIDE);
    if (flag.isValid())
    {
        flag.setProperty (MANUAL_OVERRIDE, overridden, nullptr);
        return;
    }

    juce::ValueTree fresh (MANUAL_OVERRIDE);
    fresh.setProperty (MANUAL_OVERRIDE, overridden, nullptr);
    parameterChild.appendChild (fresh, nullptr);
}
} // namespace QRV
