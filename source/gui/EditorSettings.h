#pragma once

#include "service/SettingsFileCheck.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

// The editor settings file, Velmora.settings in a folder Velmora: one for all
// users and one per user, both in JUCE's XML properties form. The all-users
// file is used when it can be written; otherwise the user's, which falls back
// to the all-users file for keys it doesn't hold. The choice is made on first
// use and kept. Every editor of every deliverable on the machine shares them.
//
// JUCE's ApplicationProperties places these files itself; this class takes
// their folders from the platform layer instead, so a port (or a test) moves
// them in one place. The files are saved whole or not at all
// (Service::SettingsFile), and finding out whether one can be saved never
// changes its bytes.
class EditorSettings
{
public:
    EditorSettings();
    ~EditorSettings();

    // The settings to read and write; opens the files on first use.
    Service::SettingsFile& getSettings();

    // Saves unsaved changes and closes both files; a save that failed is
    // written to the diagnostic log and returned (empty when all went well).
    Service::SettingsFileCheck::Notice closeFiles();

    // Told when a save made a while after a change failed: the old file is
    // as it was. Message thread.
    std::function<void (const Service::SettingsFileCheck::Notice&)> onSaveFailed;

    // What opening the files found that the user should know; each notice
    // is given once.
    juce::Array<Service::SettingsFileCheck::Notice> takeNotices();

    static juce::PropertiesFile::Options storageOptions();
    static juce::File commonFile();
    static juce::File userFile();

private:
    void openFiles();
    void addNotice (const Service::SettingsFileCheck::Notice& notice);

    void tellSaveFailed (const juce::Result& saved);
    Service::SettingsFileCheck::Notice loggedSaveFailure (const juce::Result& saved) const;

    std::unique_ptr<Service::SettingsFile> commonProperties;
    std::unique_ptr<Service::SettingsFile> userProperties;
    Service::SettingsFile* chosen = nullptr;
    juce::Array<Service::SettingsFileCheck::Notice> notices;

    JUCE_DECLARE_NON_COPYABLE (EditorSettings)
};
