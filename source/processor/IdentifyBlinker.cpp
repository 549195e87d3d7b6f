/*
 * Runs the identify blink on a 300 ms timer. Each tick sends the opposite Bypass value until the
 * toggles run out, and the final tick sends back the saved value, reports the last request and
 * stops the timer. The weak reference lets the timer stop itself once the processor is gone or
 * shutting down.
 */
#include "processor/IdentifyBlinker.h"

namespace QRV
{
PluginProcessor::IdentifyBlinker::IdentifyBlinker (PluginProcessor& owner, float valueToRestore)
    : processor (&owner), savedValue (valueToRestore)
{
    // The instances on the unit hold its Bypass reports back for as long.
    static_assert ((toggles + 1) * tickMs == (int) IdentifyBypassHold::blinkMs);
    startTimer (tickMs);
}

PluginProcessor::IdentifyBlinker::~IdentifyBlinker()
{
    stopTimer();
}

void PluginProcessor::IdentifyBlinker::timerCallback()
{
    auto* owner = processor.get();
    if (owner == nullptr || owner->shuttingDown.load())
    {
        stopTimer();
        return;
    }

    if (remainingToggles > 0)
    {
        // phase starts false, so the sends go 1, 0, 1 and so on; 20 toggles plus the restoring
        // tick span 21 × 300 = 6300 ms.
        owner->sendBypassToDevice (phase ? 0.0f : 1.0f);
        phase = ! phase;
        --remainingToggles;
        return;
    }

    owner->sendBypassToDevice (savedValue);
    owner->identifyStep (InstanceRegistry::IdentifyStep::lastRequestSent, savedValue);
    stopTimer();
}
} // namespace QRV
