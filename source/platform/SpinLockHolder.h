#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace QRV::Platform
{
// Holds a process-wide object only weakly: the object ends with its last
// holder and is made afresh when asked for again. Look-up and creation are
// one step under a spin lock, so at most one object is alive at a time.
template <typename Object>
class SpinLockHolder
{
public:
    std::shared_ptr<Object> getOrCreate()
    {
        const juce::SpinLock::ScopedLockType sl (spin);
        if (auto live = weak.lock())
            return live;

        auto fresh = std::make_shared<Object>();
        weak = fresh;
        return fresh;
    }

private:
    juce::SpinLock spin;
    std::weak_ptr<Object> weak;
};
} // namespace QRV::Platform
