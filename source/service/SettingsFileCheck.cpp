#include "service/SettingsFileCheck.h"

#include "base/Utf8Text.h"
#include "service/DamagedFile.h"

namespace Service
{
namespace
{
    // "the program starts afresh" as a sentence of its own.
    juce::String sentence (const juce::String& clause)
    {
        return clause.substring (0, 1).toUpperCase() + clause.substring (1) + ".";
    }
} // namespace

SettingsFileCheck::Notice SettingsFileCheck::keepAsideIfDamaged (SettingsFile& settings,
                                                                 const juce::String& startsFrom)
{
    const auto file = settings.getFile();
    // A file that doesn't exist yet reads as empty and is fine; a folder in
    // the file's place is for the save to report.
    if (settings.isValidFile() || ! file.existsAsFile())
        return {};
    return keepAside (settings, startsFrom);
}

SettingsFileCheck::Notice SettingsFileCheck::keepAside (SettingsFile& settings, const juce::String& startsFrom)
{
    const auto file = settings.getFile();
    const auto aside = DamagedFile::keepAside (file);
    if (aside != juce::File())
    {
        // What was read of it goes too: the defaults apply from here on, and
        // reading the file's place again (empty now) gives a good file.
        settings.clear();
        settings.reload();
    }
    return keptAsideNotice (file, aside, startsFrom);
}

SettingsFileCheck::Notice SettingsFileCheck::keepAsideIfNotText (const juce::File& file, const juce::String& startsFrom)
{
    juce::MemoryBlock data;
    if (! file.existsAsFile() || ! file.loadFileAsData (data))
        return {};

    const auto* bytes = static_cast<const char*> (data.getData());
    const auto bom = data.getSize() >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes) ? 3u : 0u;
    if (QRV::Utf8Text::isValid (bytes + bom, data.getSize() - bom))
        return {};
    return keptAsideNotice (file, DamagedFile::keepAside (file), startsFrom);
}

SettingsFileCheck::Notice SettingsFileCheck::keptAsideNotice (const juce::File& file, const juce::File& aside,
                                                              const juce::String& startsFrom)
{
    Notice notice;
    notice.title = damagedTitle;
    if (aside != juce::File())
    {
        // The names on lines of their own: a message window would break them.
        notice.message = file.getFileName() + " could not be read.\nIt is kept beside it as\n" + aside.getFileName()
                         + ".\n" + sentence (startsFrom);
        notice.line =
            file.getFullPathName() + " could not be read; kept as " + aside.getFullPathName() + "; " + startsFrom;
    }
    else
    {
        // Neither moved nor copied: a save could not replace it either, as
        // both need the same folder, so it stays as it is.
        notice.message =
            file.getFileName() + " could not be read, nor kept aside; it is left as it is.\n" + sentence (startsFrom);
        notice.line = file.getFullPathName() + " could not be read, nor kept aside; left as it is; " + startsFrom;
    }
    return notice;
}

SettingsFileCheck::Notice SettingsFileCheck::checkCanBeSaved (const SettingsFile& settings, const juce::String& lost)
{
    const auto probed = settings.canBeSaved();
    if (probed.wasOk())
        return {};
    return saveFailed (settings.getFile(), lost, probed);
}

SettingsFileCheck::Notice SettingsFileCheck::saveFailed (const juce::File& file, const juce::String& lost,
                                                         const juce::Result& written)
{
    const auto why = whyNotWritable (file, written);
    Notice notice;
    notice.title = unsavedTitle;
    notice.message = file.getFileName() + " could not be written: " + why + ".\n" + sentence (lost);
    notice.line = file.getFullPathName() + " could not be written: " + why + "; " + lost;
    return notice;
}

juce::String SettingsFileCheck::whyNotWritable (const juce::File& file, const juce::Result& written)
{
    if (file.isDirectory())
        return "a folder stands in its place";

    const auto folder = file.getParentDirectory();
    auto existing = folder;
    while (! existing.exists() && existing.getParentDirectory() != existing)
        existing = existing.getParentDirectory();

    if (existing.existsAsFile())
        return existing.getFullPathName() + " is a file, not a folder";
    if (existing != folder)
        return "its folder " + folder.getFullPathName() + " could not be made";
    if (! folder.hasWriteAccess())
        return "the folder " + folder.getFullPathName() + " is not writable";
    if (file.exists() && ! file.hasWriteAccess())
        return "the file is read-only";
    if (written.failed())
        return "writing it failed (" + written.getErrorMessage() + ")";
    return "writing it failed (is the disk full?)";
}
} // namespace Service
