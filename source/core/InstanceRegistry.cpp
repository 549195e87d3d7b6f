/*
 * Keeps one process-wide registry holding a locked list of entries keyed by owner pointer.
 * Instances add themselves with their callbacks and remove themselves on going. broadcast and
 * broadcastIdentify pass a change for a unit address to the callback of that kind of every other
 * entry. The callbacks are copied under the lock and called after it is released. Removing an
 * entry also gives up its places in the search turn.
 */
#include "core/InstanceRegistry.h"

#include "platform/SpinLockHolder.h"

namespace QRV
{
std::shared_ptr<InstanceRegistry> InstanceRegistry::getInstance()
{
    static Platform::SpinLockHolder<InstanceRegistry> holder;
    return holder.getOrCreate();
}

void InstanceRegistry::add (const CoreOwner* owner, Callback callback, IdentifyCallback identifyCallback)
{
    const juce::ScopedLock sl (lock);
    entries.push_back ({ owner, std::move (callback), std::move (identifyCallback) });
}

void InstanceRegistry::remove (const CoreOwner* owner)
{
    // The search turn is left before the list's lock is taken, so the two are never held together
    // here.
    searchTurn.leaveAll (owner);
    const juce::ScopedLock sl (lock);
    for (auto it = entries.begin(); it != entries.end(); ++it)
    {
        if (it->owner == owner)
        {
            // Only the first entry of that owner goes; an owner added twice keeps its other entry.
            entries.erase (it);
            return;
        }
    }
}

void InstanceRegistry::broadcast (const CoreOwner* sender, const juce::String& deviceIp,
                                  int parameterNumber, float deviceValue)
{
    // An instance with no unit address has nothing to share.
    if (deviceIp.isEmpty())
        return;

    // Called outside the lock, so a receiver may use the registry itself.
    for (const auto& receiver : othersOf (sender, &Entry::callback))
        receiver (deviceIp, parameterNumber, deviceValue);
}

void InstanceRegistry::broadcastIdentify (const CoreOwner* sender, const juce::String& deviceIp, IdentifyStep step,
                                          float restoredValue)
{
    if (deviceIp.isEmpty())
        return;

    for (const auto& receiver : othersOf (sender, &Entry::identifyCallback))
        receiver (deviceIp, step, restoredValue);
}

template <typename Function>
std::vector<Function> InstanceRegistry::othersOf (const CoreOwner* sender, Function Entry::*callback) const
{
    std::vector<Function> receivers;
    const juce::ScopedLock sl (lock);
    for (const auto& entry : entries)
        if (entry.owner != sender && entry.*callback)
            receivers.push_back (entry.*callback);
    return receivers;
}

int InstanceRegistry::getNumEntries() const
{
    const juce::ScopedLock sl (lock);
    return static_cast<int> (entries.size());
}
} // namespace QRV
