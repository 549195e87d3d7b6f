#include "service/SettingsFile.h"

#include "platform/WholeFile.h"

namespace Service
{
namespace
{
    // JUCE's names in its XML form of a properties file.
    constexpr const char* fileTag = "PROPERTIES";
    constexpr const char* valueTag = "VALUE";
    constexpr const char* nameAttribute = "name";
    constexpr const char* valueAttribute = "val";
} // namespace

SettingsFile::SettingsFile (const juce::File& settingsFile, const Options& storage)
    : juce::PropertiesFile (settingsFile, storage),
      millisecondsBeforeSaving (storage.millisecondsBeforeSaving),
      doNotSave (storage.doNotSave)
{
    jassert (storage.storageFormat == storeAsXML);
}

SettingsFile::~SettingsFile()
{
    delayedSave.stopTimer();
    saveIfNeeded();
    // Whatever came of it, JUCE's destructor must not save in its own way.
    setNeedsToBeSaved (false);
}

void SettingsFile::propertyChanged()
{
    sendChangeMessage();
    setNeedsToBeSaved (true);

    if (millisecondsBeforeSaving > 0)
        delayedSave.startTimer (millisecondsBeforeSaving);
    else if (millisecondsBeforeSaving == 0)
        saveIfNeeded();
}

void SettingsFile::DelayedSave::timerCallback()
{
    stopTimer();
    const auto saved = settings.saveIfNeeded();
    if (saved.failed() && settings.onDelayedSaveFailed)
        settings.onDelayedSaveFailed (saved);
}

juce::Result SettingsFile::saveIfNeeded()
{
    const juce::ScopedLock sl (getLock());
    return needsToBeSaved() ? save() : juce::Result::ok();
}

// As JUCE's PropertiesFile writes it: a VALUE element per key, the value in
// "val", or as a child element when it reads as XML; JUCE's default text form.
juce::MemoryBlock SettingsFile::toBytes()
{
    const juce::ScopedLock sl (getLock());
    juce::XmlElement document (fileTag);
    const auto& values = getAllProperties();

    for (int i = 0; i < values.size(); ++i)
    {
        auto* element = document.createNewChildElement (valueTag);
        element->setAttribute (nameAttribute, values.getAllKeys()[i]);

        if (auto child = juce::parseXML (values.getAllValues()[i]))
            element->addChildElement (child.release());
        else
            element->setAttribute (valueAttribute, values.getAllValues()[i]);
    }

    juce::MemoryOutputStream text;
    document.writeTo (text, juce::XmlElement::TextFormat());
    return text.getMemoryBlock();
}

juce::Result SettingsFile::save()
{
    const juce::ScopedLock sl (getLock());
    delayedSave.stopTimer();

    if (doNotSave)
        return juce::Result::fail ("saving is turned off");
    if (const auto ready = makeRoom(); ready.failed())
        return ready;

    const auto written = QRV::Platform::WholeFile::replace (getFile(), toBytes());
    if (written.wasOk())
        setNeedsToBeSaved (false);
    return written;
}

juce::Result SettingsFile::canBeSaved() const
{
    if (const auto ready = makeRoom(); ready.failed())
        return ready;

    const auto target = getFile();
    if (! target.existsAsFile())
        return QRV::Platform::WholeFile::probe (target);

    // A file that is there is replaced by the save, and a new file beside it
    // says nothing of that: a shared folder (Linux's sticky ones, ProgramData
    // for a second user) lets anyone make files but not replace another
    // user's. So the check is the replace itself, with the file's own bytes
    // and its time kept.
    juce::MemoryBlock bytes;
    if (! target.loadFileAsData (bytes))
        return juce::Result::fail ("the file could not be read");
    const auto modified = target.getLastModificationTime();
    if (const auto replaced = QRV::Platform::WholeFile::replace (target, bytes); replaced.failed())
        return replaced;
    target.setLastModificationTime (modified);
    return juce::Result::ok();
}

// No folder in the file's place, and its folder there (made when missing).
juce::Result SettingsFile::makeRoom() const
{
    if (getFile().isDirectory())
        return juce::Result::fail ("a folder stands in its place");
    if (getFile() == juce::File())
        return juce::Result::fail ("no file name");
    const auto folder = getFile().getParentDirectory();
    if (folder.isDirectory())
        return juce::Result::ok();
    return folder.createDirectory();
}
} // namespace Service
