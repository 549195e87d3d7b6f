#include "gui/EditorSettings.h"

#include "platform/Folders.h"

namespace
{
const juce::String applicationName ("Velmora");
const juce::String fileName ("Velmora.settings");
const juce::String startsFrom ("the editor opens at its default size");
const juce::String lost ("the window size will not be kept");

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
    commonProperties = std::make_unique<juce::PropertiesFile> (commonFile(), options);
    options.commonToAllUsers = false;
    userProperties = std::make_unique<juce::PropertiesFile> (userFile(), options);
    userProperties->setFallbackPropertySet (commonProperties.get());

    // Before the writability test below could overwrite it.
    addNotice (Service::SettingsFileCheck::keepAsideIfDamaged (*commonProperties, startsFrom));

    // Saving at once is the test for whether the all-users file is writable.
    if (commonProperties->save())
    {
        chosen = commonProperties.get();
        return;
    }
    // The user's file is the last resort: whether it can be written is
    // found out now too, while the user can still be told.
    chosen = userProperties.get();
    addNotice (Service::SettingsFileCheck::keepAsideIfDamaged (*userProperties, startsFrom));
    addNotice (Service::SettingsFileCheck::saveNow (*userProperties, lost));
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

juce::PropertiesFile& EditorSettings::getSettings()
{
    if (chosen == nullptr)
        openFiles();
    return *chosen;
}

void EditorSettings::closeFiles()
{
    chosen = nullptr;
    // The user's file falls back to the common one: it goes first.
    userProperties.reset();
    commonProperties.reset();
}
