/*
 * Keeps the owning processor and the value to restore; its timer stops on the first callback and
 * on destruction.
 */
#include "core/IdentifyBlinker.h"

namespace QRV
{
PluginProcessor::IdentifyBlinker::IdentifyBlinker (PluginProcessor& owner, float valueToRestore)
    : processor (&owner), savedValue (valueToRestore)
{
}

PluginProcessor::IdentifyBlinker::~IdentifyBlinker()
{
    stopTimer();
}

void PluginProcessor::IdentifyBlinker::timerCallback()
{
    stopTimer();
}
} // namespace QRV
