#include "gui/EditorSettings.h"

#include "platform/Folders.h"

namespace
{
const juce::String applicationName ("Velmora");
const juce::String fileName ("Velmora.settings");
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
    auto options = storageOptions();
    commonProperties = std::make_unique<juce::PropertiesFile> (commonFile(), options);
    options.commonToAllUsers = false;
    userProperties = std::make_unique<juce::PropertiesFile> (userFile(), options);
    userProperties->setFallbackPropertySet (commonProperties.get());

    // Saving at once is the test for whether the all-users file is writable.
    chosen = commonProperties->save() ? commonProperties.get() : userProperties.get();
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
