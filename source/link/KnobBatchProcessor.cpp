#include "link/KnobBatchProcessor.h"

KnobBatchProcessor::KnobBatchProcessor() = default;

KnobBatchProcessor::~KnobBatchProcessor()
{
    stopTimer();
}

void KnobBatchProcessor::queueKnobValue (const juce::String&, float, const juce::String&, int) {}

void KnobBatchProcessor::queueBalance (float, const juce::String&, int) {}

void KnobBatchProcessor::timerCallback() {}
