#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace QRV
{
class ParameterExchange;
class StoredValues;
struct RememberedUnit;

// The unit's JSON reports on the message thread: "knobs" sets the reported
// parameters and their override flags, "comp" the meters. After a restore
// the filter keeps the unit's reports from undoing the restored values until
// the unit has taken them.
class DeviceIntake
{
public:
    static constexpr int restoreHoldMs = 2000;

    DeviceIntake (juce::AudioProcessorValueTreeState& apvts, ParameterExchange& exchange, StoredValues& storedValues,
                  RememberedUnit& remembered, juce::Value& pluginInitValue);

    void handleDeviceJson (const juce::String& jsonText, const juce::String& senderIp);

private:
    bool isHeldBackAfterRestore (int number, float unitValue) const;
    void storeOverrideFlag (int number, bool overridden);

    juce::AudioProcessorValueTreeState& apvts;
    ParameterExchange& exchange;
    StoredValues& storedValues;
    RememberedUnit& remembered;
    juce::Value& pluginInitValue;

    JUCE_DECLARE_NON_COPYABLE (DeviceIntake)
};
} // namespace QRV
