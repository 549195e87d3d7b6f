#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "platform/StopSignal.h"

#include <atomic>
#include <memory>

namespace QRV
{
class DeviceLink;
class DeviceSupervision;
class ParameterExchange;
class CoreOwner;
class StoredValues;
struct RememberedUnit;

// What the host session keeps of the instance: the state blob (the state
// tree as XML, with the unit's serial number, address and balance) saved and
// restored, and the device settings file written on each save.
class SessionState
{
public:
    SessionState (CoreOwner& owner, juce::AudioProcessorValueTreeState& apvts, DeviceLink& link,
                  DeviceSupervision& supervision, ParameterExchange& exchange, StoredValues& storedValues,
                  RememberedUnit& remembered, juce::Value& pluginInitValue, const std::atomic<bool>& shuttingDown);

    // Any thread a host calls them on. A restore's values are set before it
    // returns; whether the unit bound now is the saved one (which decides how
    // their changes reach it) is asked on the worker pool, and the changes
    // wait for the answer on the message thread.
    void getStateInformation (juce::MemoryBlock& destData);
    void setStateInformation (const void* data, int sizeInBytes);
    static std::unique_ptr<juce::XmlElement> xmlFromBlob (const void* data, int sizeInBytes);

    // The entries of a blob's XML whose value is no finite number (BALANCE,
    // the "value" of a "PARAM" child with an "id"), as "id=\"value\"". The
    // restore leaves them out; a settings file that holds such a blob is
    // damaged.
    static juce::StringArray unreadableValues (const juce::XmlElement& xml);

    // The instance goes: a question to the unit under way is cut short, and
    // its answer is never applied.
    void stopAsking();

    void writeDeviceSettings();
    void migratePropertyToParameter (const juce::Identifier& property, const juce::String& parameterID);

    // A dotted IPv4 address as text, or empty when the text is anything else.
    static juce::String strictIpv4 (const juce::String& text);

private:
    void restoreFromXml (const juce::XmlElement& xml, bool valuesApplied);
    void applyRestoredValues (const juce::XmlElement& xml);
    void askWhetherTheUnitIsTheSavedOne();
    void unitAnswered (int ticket, bool isTheSavedOne, const juce::String& address, const juce::String& serial);
    void finishRestore (bool isTheSavedOne);

    CoreOwner& owner;
    juce::AudioProcessorValueTreeState& apvts;
    DeviceLink& link;
    DeviceSupervision& supervision;
    ParameterExchange& exchange;
    StoredValues& storedValues;
    RememberedUnit& remembered;
    juce::Value& pluginInitValue;
    const std::atomic<bool>& shuttingDown;

    // The question to the unit that the latest restore waits for (message
    // thread): its ticket and the stop signal that cuts it short.
    struct PendingQuestion
    {
        int ticket = 0;
        std::shared_ptr<Platform::StopSignal> stop;
    };
    std::unique_ptr<PendingQuestion> pendingQuestion;
    int lastQuestionTicket = 0;
    bool waitingForTheUnit = false;

    JUCE_DECLARE_NON_COPYABLE (SessionState)
};
} // namespace QRV
