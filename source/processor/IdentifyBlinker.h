#pragma once

#include "processor/PluginProcessor.h"

namespace QRV
{
// Blinks the unit's Bypass lamp so the user can tell which unit is which.
class PluginProcessor::IdentifyBlinker : private juce::Timer
{
public:
    IdentifyBlinker (PluginProcessor& owner, float valueToRestore);
    ~IdentifyBlinker() override;

    bool isRunning() const { return isTimerRunning(); }

    // Stops the blink where it is, sending nothing more.
    void stop() { stopTimer(); }

private:
    static constexpr int tickMs = 300;
    static constexpr int toggles = 20;

    void timerCallback() override;

    juce::WeakReference<PluginProcessor> processor;
    float savedValue = 0.0f;
    bool phase = false;
    int remainingToggles = toggles;

    JUCE_DECLARE_NON_COPYABLE (IdentifyBlinker)
};
} // namespace QRV
