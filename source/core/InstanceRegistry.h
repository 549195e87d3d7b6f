#pragma once

#include <juce_core/juce_core.h>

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

    struct Entry
    {
        const CoreOwner* owner = nullptr; // a key only, never called through
        Callback callback;
    };

    static std::shared_ptr<InstanceRegistry> getInstance();

    void add (const CoreOwner* owner, Callback callback);
    void remove (const CoreOwner* owner);
    void broadcast (const CoreOwner* sender, const juce::String& deviceIp, int parameterNumber, float deviceValue);
    int getNumEntries() const;

private:
    juce::CriticalSection lock;
    std::vector<Entry> entries;
};
} // namespace QRV
