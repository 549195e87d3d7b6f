#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/IdentifyBypassHold.h"
#include "core/InstanceRegistry.h"

namespace QRV
{
class ParameterExchange;
class StoredValues;
struct RememberedUnit;

// The unit's JSON reports on the message thread: "knobs" sets the reported
// parameters and their override flags, "comp" the meters. After a restore
// the filter keeps the unit's reports from undoing the restored values until
// the unit has taken them, and the values other instances on the unit hand
// on too: theirs are the unit's reports, or changes the restore's push will
// overwrite at the unit. While identify blinks the unit's Bypass, the unit's
// reports of it are held back.
class DeviceIntake : private juce::Timer
{
public:
    static constexpr int restoreHoldMs = 2000;

    DeviceIntake (juce::AudioProcessorValueTreeState& apvts, ParameterExchange& exchange, StoredValues& storedValues,
                  RememberedUnit& remembered, juce::Value& pluginInitValue);

    void handleDeviceJson (const juce::String& jsonText, const juce::String& senderIp);

    // A value another instance on the same unit handed on (`deviceValue` in
    // the unit's scale).
    void receiveFromOtherInstance (const juce::String& senderIp, int parameterNumber, float deviceValue);

    // Identify in this instance, or in another one on the same unit.
    void identifyStep (InstanceRegistry::IdentifyStep step, float restoredValue);
    void identifyStepElsewhere (const juce::String& senderIp, InstanceRegistry::IdentifyStep step, float restoredValue);

    // The instance is bound to another unit now, or to none: a hold of the
    // last unit's reports ends, and its last report is not taken.
    void unitChanged();

private:
    void applyIdentifyStep (InstanceRegistry::IdentifyStep step, float restoredValue);
    void timeTheHold (uint32_t now);
    void timerCallback() override;
    void takeTheLatestReport();
    bool isHeldForIdentify (int number, float unitValue, uint32_t now);
    bool isHeldBackAfterRestore (int number, float unitValue) const;
    void storeOverrideFlag (int number, bool overridden);

    juce::AudioProcessorValueTreeState& apvts;
    ParameterExchange& exchange;
    StoredValues& storedValues;
    RememberedUnit& remembered;
    juce::Value& pluginInitValue;
    IdentifyBypassHold identifyHold;
    bool ownIdentifyRunning = false;

    JUCE_DECLARE_NON_COPYABLE (DeviceIntake)
};
} // namespace QRV
