#pragma once

#include <juce_core/juce_core.h>

#include "core/SearchTurn.h"

#include <functional>
#include <memory>
#include <vector>

namespace QRV
{
class CoreOwner;

// The process-wide list of live processors, so that instances bound to the
// same unit follow each other's changes. Ends with its last holder.
class InstanceRegistry
{
public:
    using Callback = std::function<void (const juce::String& deviceIp, int parameterNumber, float deviceValue)>;

    // An instance's identify blinks the unit's Bypass by requests alone; the
    // other instances on the unit hold the unit's reports of it back too.
    enum class IdentifyStep
    {
        started,
        lastRequestSent, // with the value it put back
        ended // early, with no last request: the instance has let go of the unit, or is gone
    };
    using IdentifyCallback = std::function<void (const juce::String& deviceIp, IdentifyStep step, float restoredValue)>;

    struct Entry
    {
        const CoreOwner* owner = nullptr; // a key only, never called through
        Callback callback;
        IdentifyCallback identifyCallback;
    };

    static std::shared_ptr<InstanceRegistry> getInstance();

    void add (const CoreOwner* owner, Callback callback, IdentifyCallback identifyCallback = {});
    void remove (const CoreOwner* owner);
    void broadcast (const CoreOwner* sender, const juce::String& deviceIp, int parameterNumber, float deviceValue);
    void broadcastIdentify (const CoreOwner* sender, const juce::String& deviceIp, IdentifyStep step, float restoredValue);
    int getNumEntries() const;

    // The process's one turn to run the finder's search; an entry removed
    // gives up its place there too.
    SearchTurn& getSearchTurn() { return searchTurn; }

private:
    // Every other entry's callback of that kind, copied under the lock.
    template <typename Function>
    std::vector<Function> othersOf (const CoreOwner* sender, Function Entry::*callback) const;

    juce::CriticalSection lock;
    std::vector<Entry> entries;
    SearchTurn searchTurn;
};
} // namespace QRV
