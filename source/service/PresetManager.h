#pragma once

#include "platform/NativePath.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <vector>

namespace Service
{
// Keeps the user's presets: named snapshots of the state tree, stored as XML
// text files under the user's documents folder. Everything that belongs only
// to the running connection is left out of a preset and kept from the live
// state when one is loaded, as are the parameters a host cannot automate
// (meter image, display brightness, device style). Message thread only.
class PresetManager : private juce::ValueTree::Listener
{
public:
    using LoadErrorHook = std::function<void (const juce::String& title, const juce::String& message)>;
    using MigrateHook = std::function<juce::ValueTree (const juce::File& presetFile, juce::ValueTree currentState)>;

    // Presets live in documents / companyFolder / productFolder / "Presets".
    PresetManager (juce::AudioProcessorValueTreeState& state, const juce::String& companyFolder,
                   const juce::String& productFolder);
    ~PresetManager() override;

    // What a save did.
    struct SaveResult
    {
        // Failed, with the reason in plain words, when no file was written.
        juce::Result result;
        // Where an old file of that name went that couldn't be read as a
        // preset (it is never overwritten); juce::File() when there was none.
        juce::File keptAside;
    };

    // Writes the current state as the preset `name`, replacing an existing
    // file of that name. "presetName" becomes `name` only once the file is
    // written. A failed save leaves the folder as it was.
    SaveResult savePreset (const juce::String& name);

    // A preset file in the folder: the name it is shown by and its own file.
    struct ListedPreset
    {
        // Its path below the presets folder, "/" between the folders, without
        // the extension, as text: a byte of a file name (a UTF-16 unit on
        // Windows) that doesn't read is U+FFFD, so two files may show alike.
        juce::String name;
        QRV::Platform::NativePath file;
    };

    // Replaces the state by the preset `name`, keeping the live connection
    // data, the device list and the non-automatable parameters. A missing,
    // unreadable or foreign file changes nothing; an unreadable or foreign
    // one is reported through onLoadError. True when the preset was applied.
    bool loadPreset (const juce::String& name);

    // The same for a listed preset, read from its own file whatever its name
    // holds; "presetName" becomes the name it is shown by. A file that has
    // gone since it was listed is reported too.
    bool loadPreset (const ListedPreset& preset);

    // Every preset file in the folder tree, in natural order of their names
    // (alike names in the order of their files). What an interrupted save
    // left behind is not among them (and is removed once it is old).
    std::vector<ListedPreset> listPresets() const;

    // The names of all stored presets, as listPresets() has them.
    juce::StringArray getAllPresets() const;

    // The file of the preset `name` ("/" leads into sub-folders); it need not
    // exist. An empty name or one that would leave the presets folder (an
    // absolute path, a "." or ".." part, an empty part) gives juce::File().
    juce::File getPresetFile (const juce::String& name) const;

    // The name of the preset last saved or loaded; empty after a change of unit.
    juce::String getCurrentPresetName() const;

    // Forgets the current preset name (the preset panel does, after deleting
    // that preset's file).
    void clearCurrentPresetName();

    // The current preset's file: the very file it was last loaded from or
    // saved to here while "presetName" still names it, else the file of
    // that name; empty when there is none.
    QRV::Platform::NativePath getCurrentPresetFile() const;

    // Where the current preset is in `presets` (by its file first, then by
    // its name); -1 when it isn't there or there is none.
    int indexOfCurrentPreset (const std::vector<ListedPreset>& presets) const;

    // True while a load replaces the state and announces the result: the
    // parameter changes the parameter state makes meanwhile come from the
    // preset, not from the user (the Dual Mono channel copy must not run).
    bool isLoadingPreset() const noexcept { return loadingPreset; }

    // The runtime-only properties and child types.
    static const std::array<juce::Identifier, 27>& transientProperties();
    static const std::array<juce::Identifier, 3>& transientChildTypes();

    // The editor's preset panel shows load errors; nothing installs a
    // migration.
    LoadErrorHook onLoadError;
    MigrateHook onMigratePreset;

    // The root of the preset folder tree (the preset panel opens it, starts
    // its file chooser there and names chosen files relative to it).
    const juce::File presetsDirectory;
    const juce::String presetExtension { "fxb" };
    const juce::Identifier presetNameProperty { "presetName" };

private:
    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::Value currentPresetName; // the state root's "presetName", re-bound when the tree is replaced
    QRV::Platform::NativePath currentFile; // its file, while "presetName" is still currentFileName
    juce::String currentFileName;
    bool loadingPreset = false;

    static juce::StringArray nameParts (const juce::String& name);
    juce::String nameOf (const juce::StringArray& namesBelowFolder) const;
    void setCurrentPreset (const juce::String& name, const QRV::Platform::NativePath& file);
    SaveResult writePreset (const juce::String& name, const juce::ValueTree& preset, const juce::File& file) const;
    juce::Result makeFolderFor (const juce::File& file) const;
    juce::String describeFolder (const juce::File& folder) const;
    bool isUnreadablePreset (const juce::File& file) const;
    bool isLeftoverOfAnOlderSave (const juce::String& fileName, const QRV::Platform::NativePath& file) const;

    // Saving.
    void stripTransientState (juce::ValueTree& copy) const;
    static void removeTransientChildren (juce::ValueTree& tree);
    static void removeOverrideChildren (juce::ValueTree& tree);
    void removeNonAutomatableParams (juce::ValueTree& tree) const;
    bool isNonAutomatable (const juce::String& parameterId) const;

    // Loading.
    bool loadFrom (const juce::String& name, const QRV::Platform::NativePath& file);
    juce::ValueTree readPresetTree (const QRV::Platform::NativePath& file) const;
    static void stripTextElements (juce::XmlElement& xml);
    bool isAcceptable (const juce::ValueTree& preset) const;
    juce::ValueTree migrate (const juce::String& name, const QRV::Platform::NativePath& file,
                             const juce::ValueTree& preset);
    void saveMigratedPreset (const juce::String& name, const juce::ValueTree& migrated);
    void reportLoadError (const juce::String& name) const;
    void reportGone (const juce::String& name) const;
    juce::ValueTree prepareForLoad (const juce::ValueTree& preset) const;
    static void carryRuntimeProperties (juce::ValueTree& copy, const juce::ValueTree& live);
    static void removeDuplicateParams (juce::ValueTree& tree);
    void mergePresetParameters (juce::ValueTree& target, const juce::ValueTree& source) const;
    static void addMissingParams (juce::ValueTree& target, const juce::ValueTree& live);
    static void checkBalance (juce::ValueTree& copy, const juce::ValueTree& live);
    bool dualMonoOf (const juce::ValueTree& copy) const;
    void applyPreset (const juce::String& name, const QRV::Platform::NativePath& file,
                      const juce::ValueTree& prepared);
    void announceLoadedState();

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
} // namespace Service
