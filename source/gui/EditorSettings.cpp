#include "gui/EditorSettings.h"

#include "base/DiagnosticLog.h"
#include "platform/Folders.h"

namespace
{
const juce::String applicationName ("Velmora");
const juce::String fileName ("Velmora.settings");
const juce::String startsFrom ("the editor opens at its default size");
const juce::String lost ("the window size will not be kept");
// A save that failed after the files were opened, for the diagnostic log.
constexpr int saveFailedLevel = 301;

// A failure that stays (a folder that can't be written) is told once per
// process, not at every opening of an editor. Message thread only.
bool firstTimeTold (const Service::SettingsFileCheck::Notice& notice)
{
    static juce::StringArray told;
    if (told.contains (notice.line))
        return false;
    told.add (notice.line);
    return true;
}
} // namespace

EditorSettings::EditorSettings() = default;

EditorSettings::~EditorSettings()
{
    closeFiles();
}

juce::PropertiesFile::Options EditorSettings::storageOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = "settings";
    options.folderName = {};
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = true;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::File EditorSettings::commonFile()
{
    return QRV::Platform::Folders::commonAppData().getChildFile (applicationName).getChildFile (fileName);
}

juce::File EditorSettings::userFile()
{
    return QRV::Platform::Folders::roamingAppData().getChildFile (applicationName).getChildFile (fileName);
}

void EditorSettings::openFiles()
{
    // Before JUCE reads either of them.
    for (const auto& file : { commonFile(), userFile() })
        addNotice (Service::SettingsFileCheck::keepAsideIfNotText (file, startsFrom));

    auto options = storageOptions();
    commonProperties = std::make_unique<Service::SettingsFile> (commonFile(), options);
    options.commonToAllUsers = false;
    userProperties = std::make_unique<Service::SettingsFile> (userFile(), options);
    userProperties->setFallbackPropertySet (commonProperties.get());

    // Before anything could overwrite it.
    addNotice (Service::SettingsFileCheck::keepAsideIfDamaged (*commonProperties, startsFrom));

    // Whether the all-users file can be saved is found by doing what the
    // save does, replacing it (by its own bytes): in a shared folder a user
    // may make new files and still not replace another user's.
    if (commonProperties->canBeSaved().wasOk())
        chosen = commonProperties.get();
    else
    {
        // The user's file is the last resort: whether it can be written is
        // found out now too, while the user can still be told.
        chosen = userProperties.get();
        addNotice (Service::SettingsFileCheck::keepAsideIfDamaged (*userProperties, startsFrom));
        addNotice (Service::SettingsFileCheck::checkCanBeSaved (*userProperties, lost));
    }
    chosen->onDelayedSaveFailed = [this] (const juce::Result& saved) { tellSaveFailed (saved); };
}

// What a failed save of the chosen file says, written to the diagnostic log.
Service::SettingsFileCheck::Notice EditorSettings::loggedSaveFailure (const juce::Result& saved) const
{
    auto notice = Service::SettingsFileCheck::saveFailed (chosen->getFile(), lost, saved);
    QRV::writeLogLine (saveFailedLevel, notice.line, __FILE__, __LINE__, applicationName.toStdString());
    return notice;
}

void EditorSettings::tellSaveFailed (const juce::Result& saved)
{
    const auto notice = loggedSaveFailure (saved);
    // Once is enough: a file that can't be written at opening fails each
    // delayed save the same way, and the user was told already.
    if (onSaveFailed && firstTimeTold (notice))
        onSaveFailed (notice);
}

void EditorSettings::addNotice (const Service::SettingsFileCheck::Notice& notice)
{
    if (! notice.isEmpty() && firstTimeTold (notice))
        notices.add (notice);
}

juce::Array<Service::SettingsFileCheck::Notice> EditorSettings::takeNotices()
{
    auto taken = notices;
    notices.clear();
    return taken;
}

Service::SettingsFile& EditorSettings::getSettings()
{
    if (chosen == nullptr)
        openFiles();
    return *chosen;
}

Service::SettingsFileCheck::Notice EditorSettings::closeFiles()
{
    Service::SettingsFileCheck::Notice failed;
    if (chosen != nullptr)
    {
        if (const auto saved = chosen->saveIfNeeded(); saved.failed())
            failed = loggedSaveFailure (saved);
        // Tried once: the file stays as it was rather than being tried again
        // on the way out.
        chosen->setNeedsToBeSaved (false);
    }
    chosen = nullptr;
    // The user's file falls back to the common one: it goes first.
    userProperties.reset();
    commonProperties.reset();
    return failed;
}
