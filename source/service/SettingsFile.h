#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace Service
{
// A JUCE properties file in its XML form that is saved whole or not at all.
// JUCE's own save writes through a buffered stream that drops a short write
// and then renames what it wrote over the good file, so a full disk left a
// file cut short and reported success. This class serialises the properties
// exactly as JUCE does (so files of either read in the other) and writes
// them through Platform::WholeFile; JUCE's save is never reached: the
// delayed save after a change and the save at destruction are this class's.
class SettingsFile : public juce::PropertiesFile
{
public:
    // Only the XML storage format; the options' delay before saving applies.
    SettingsFile (const juce::File& file, const Options& options);
    ~SettingsFile() override;

    // Saves the properties now; on failure the file is as it was and the
    // result says why in the system's words.
    juce::Result save();

    // Saves only when something changed since the last save.
    juce::Result saveIfNeeded();

    // Whether a save could write the file, found by what the save does
    // without changing the file's bytes: a file that is there is replaced
    // by a copy of itself (its time kept), a missing one's place gets a
    // probe file, written and removed. Makes the folder when it is missing.
    juce::Result canBeSaved() const;

    // The file's bytes as JUCE's properties file writes them.
    juce::MemoryBlock toBytes();

    // Told when a save made by the delay after a change fails (not one
    // asked for, whose result goes to the caller). Message thread.
    std::function<void (const juce::Result&)> onDelayedSaveFailed;

private:
    struct DelayedSave : juce::Timer
    {
        explicit DelayedSave (SettingsFile& owner) : settings (owner) {}
        void timerCallback() override;
        SettingsFile& settings;
    };

    void propertyChanged() override;
    juce::Result makeRoom() const;

    const int millisecondsBeforeSaving;
    const bool doNotSave;
    DelayedSave delayedSave { *this };

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};
} // namespace Service
