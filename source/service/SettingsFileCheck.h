#pragma once

#include "service/SettingsFile.h"

namespace Service
{
// Our settings files are checked where they are opened, so that nothing the
// user had is lost without a word: a file that exists but can't be read as a
// settings file is moved aside (DamagedFile) before a save could overwrite
// it, and a file that can't be written is found out before the user relies
// on it. Each finding is a notice for the user, in plain words.
class SettingsFileCheck
{
public:
    struct Notice
    {
        juce::String title;
        juce::String message; // for a message window: short, names files by name
        juce::String line; // for a terminal: one line, whole paths

        bool isEmpty() const { return title.isEmpty(); }
    };

    static constexpr const char* damagedTitle = "Settings file damaged";
    static constexpr const char* unsavedTitle = "Settings could not be saved";

    // When `settings` was read from a file that exists but isn't a settings
    // file (cut short, random bytes, empty, other text), moves that file
    // aside and starts `settings` afresh, so what is saved later comes from
    // the defaults. `startsFrom` says what the user gets instead, as in "the
    // program starts from its default settings". Empty when the file was fine.
    static Notice keepAsideIfDamaged (SettingsFile& settings, const juce::String& startsFrom);

    // The same for a file that reads as a settings file but holds a value
    // that can't be read as what it should be: the whole file is kept aside.
    static Notice keepAside (SettingsFile& settings, const juce::String& startsFrom);

    // Before JUCE reads `file`: bytes that are not UTF-8 text can't be a
    // settings file, and JUCE's UTF-8 reading runs past its buffer on some
    // of them (overlong forms), so such a file goes aside unread.
    static Notice keepAsideIfNotText (const juce::File& file, const juce::String& startsFrom);

    // Whether `settings` could be saved, found by what the save does
    // (SettingsFile::canBeSaved): a good file keeps its bytes. Empty when
    // it could, else why not and `lost`, what the user will miss ("the
    // session will not be kept").
    static Notice checkCanBeSaved (const SettingsFile& settings, const juce::String& lost);

    // `written` is what the failed write said, if anything.
    static Notice saveFailed (const juce::File& file, const juce::String& lost,
                              const juce::Result& written = juce::Result::ok());

    // Why `file` can't be written, in plain words; `written` as above.
    static juce::String whyNotWritable (const juce::File& file, const juce::Result& written = juce::Result::ok());

private:
    static Notice keptAsideNotice (const juce::File& file, const juce::File& aside, const juce::String& startsFrom);
};
} // namespace Service
