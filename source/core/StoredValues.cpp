/*
 * Orders sets of stored values against Dual Mono copies with one lock and a generation count:
 * apply bumps the count before setting, and a copy runs only while the count it was decided at
 * still stands.
 */
#include "core/StoredValues.h"

namespace QRV
{
StoredValues::StoredValues (std::function<bool()> presetLoading) : isLoadingPreset (std::move (presetLoading)) {}

void StoredValues::apply (const std::function<void()>& setValues)
{
    const juce::ScopedLock sl (lock);
    ++generation;
    // Exchanged and put back, so a nested apply on this thread returns with the outer call still
    // marked as setting.
    const auto previous = settingThread.exchange (juce::Thread::getCurrentThreadId());
    setValues();
    settingThread.store (previous);
}

void StoredValues::runUnlessSuperseded (uint32_t decidedAt, const std::function<void()>& copy)
{
    const juce::ScopedLock sl (lock);
    // Decided at 4, then an apply made it 5: the copy is dropped.
    if (decidedAt == generation.load() && ! isApplying())
        copy();
}

bool StoredValues::isApplying() const
{
    return restoringState.load() || (isLoadingPreset && isLoadingPreset());
}
} // namespace QRV
