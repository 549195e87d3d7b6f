#pragma once

#include <juce_core/juce_core.h>

namespace QRV
{
// The unit whose settings the instance holds, and what it still owes that
// unit. Set by a state restore, used by the searches and the adoption, and
// read by the intake; message thread only.
struct RememberedUnit
{
    juce::String savedSerial;
    juce::String savedDeviceIp;

    // A push of all parameters to the unit is owed (after a restore).
    bool pendingResync = false;

    // The unit's reports are filtered until it has taken the restored values.
    bool resyncArmed = false;
};
} // namespace QRV
