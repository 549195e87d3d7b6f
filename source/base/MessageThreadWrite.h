#pragma once

#include <juce_events/juce_events.h>

namespace QRV
{
// Runs a state write on the message thread: at once when called there,
// otherwise posted. The posted write goes through its owner, found by a weak
// reference, never through a copy of the tree: the owner may be gone, or a
// preset load may have put another tree behind it, by the time it runs.
template <typename Owner, typename Write>
void writeOnMessageThread (Owner& owner, Write write)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager != nullptr && messageManager->isThisTheMessageThread())
    {
        write (owner);
        return;
    }

    juce::MessageManager::callAsync ([weak = juce::WeakReference<Owner> (&owner), write] {
        if (auto* self = weak.get())
            write (*self);
    });
}
} // namespace QRV
