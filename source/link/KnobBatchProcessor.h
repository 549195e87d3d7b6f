#pragma once

#include <juce_events/juce_events.h>

// Sends parameter changes to the unit in batched HTTP requests, one request at
// a time. Never blocks its callers.
class KnobBatchProcessor : private juce::Timer
{
public:
    KnobBatchProcessor();
    ~KnobBatchProcessor() override;

    void queueKnobValue (const juce::String& parameterId, float deviceValue, const juce::String& deviceIp, int httpPort);
    void queueBalance (float balance, const juce::String& deviceIp, int httpPort);

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (KnobBatchProcessor)
};
