#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>

namespace QRV
{
// The sets of stored values the instance applies (state restores, preset
// loads), as the parameter exchange and the intake must know them: while one
// is applied the Dual Mono copy stays out of its channel-two values, and
// while a restore waits (for the message thread, or for the unit's answer),
// its values' changes wait in the hand-off and the unit's reports are held
// back.
class StoredValues
{
public:
    // `isLoadingPreset` tells whether the preset store is loading a preset.
    explicit StoredValues (std::function<bool()> isLoadingPreset);

    // Any thread. Sets the values under the lock, as a new set: a Dual Mono
    // copy decided before must not land on them afterwards.
    void apply (const std::function<void()>& setValues);

    // A preset's tree replaced the state: its values are a new set too.
    void replaced() { ++generation; }

    uint32_t currentGeneration() const { return generation.load(); }

    // Runs `copy` under the lock, unless a set applied after `decidedAt` or
    // one being applied now brings its own values.
    void runUnlessSuperseded (uint32_t decidedAt, const std::function<void()>& copy);

    // True while this thread is setting a set of values through `apply`: the
    // changes it makes meanwhile are the set's own.
    bool isSettingValuesHere() const { return settingThread.load() == juce::Thread::getCurrentThreadId(); }

    // True while a restore's or a preset's values are being applied. A
    // restore whose values are set and whose changes wait is not: what the
    // user does meanwhile comes after its values.
    bool isApplying() const;

    // Set around a restore's part on the message thread.
    void setRestoring (bool restoring) { restoringState.store (restoring); }

    // Restores whose values are set but whose changes still wait: for the
    // message thread (a restore made on a host thread), or for the unit's
    // answer to the restore's question.
    void beginPendingRestore() { ++restoresPending; }
    void endPendingRestore() { --restoresPending; }
    bool hasPendingRestores() const { return restoresPending.load() > 0; }

private:
    friend class PluginProcessorTestAccess;

    const std::function<bool()> isLoadingPreset;
    std::atomic<bool> restoringState { false };
    std::atomic<int> restoresPending { 0 };
    std::atomic<uint32_t> generation { 0 };
    std::atomic<juce::Thread::ThreadID> settingThread { nullptr };
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (StoredValues)
};
} // namespace QRV
