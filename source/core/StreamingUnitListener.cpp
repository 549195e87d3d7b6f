/*
 * Subscribes to the shared stream hub for one port and keeps each distinct sender address heard,
 * up to 64. The hub's callback adds under the lock, and getSenders hands out a copy.
 */
#include "core/StreamingUnitListener.h"

namespace QRV
{
namespace
{
    constexpr int maxSenders = 64; // a flood of senders can't grow the list without bound
}

StreamingUnitListener::StreamingUnitListener (int portToListenOn)
    : hub (UdpStreamHub::getInstance()), port (portToListenOn)
{
    subscribed = hub->subscribe (port, this);
}

StreamingUnitListener::~StreamingUnitListener()
{
    // Unsubscribes only when the constructor's subscribe reported success.
    if (subscribed)
        hub->unsubscribe (port, this);
}

juce::StringArray StreamingUnitListener::getSenders() const
{
    const juce::ScopedLock sl (lock);
    return senders;
}

void StreamingUnitListener::datagramReceived (const juce::String& senderIp, const juce::String&)
{
    const juce::ScopedLock sl (lock);
    // Once 64 are listed, new senders are dropped; those already listed need no room.
    if (senders.size() < maxSenders)
        senders.addIfNotAlreadyThere (senderIp);
}
} // namespace QRV
