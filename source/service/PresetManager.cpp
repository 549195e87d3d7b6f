#include "service/PresetManager.h"

#include "base/Identifiers.h"
#include "base/UnitParameters.h"
#include "platform/Folders.h"
#include "service/DamagedFile.h"
#include "service/NaturalOrder.h"
#include "service/PresetFile.h"
#include "service/PresetFolderScan.h"
#include "service/PresetParameterCheck.h"

#include <algorithm>
#include <cmath>

namespace Service
{
namespace
{
    const juce::String dualMonoParameterId { QRV::UnitParameters::idOf (QRV::UnitParameters::dualMono) };

    bool isTransientChildType (const juce::Identifier& type)
    {
        const auto& types = PresetManager::transientChildTypes();
        return std::find (types.begin(), types.end(), type) != types.end();
    }

    void removeParamsWithId (juce::ValueTree& tree, const juce::String& parameterId)
    {
        for (int i = tree.getNumChildren(); --i >= 0;)
        {
            const auto child = tree.getChild (i);
            if (child.hasType (QRV::PARAM) && child[QRV::PARAM_ID].toString() == parameterId)
                tree.removeChild (i, nullptr);
        }
    }
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state, const juce::String& companyFolder,
                              const juce::String& productFolder)
    : presetsDirectory (QRV::Platform::Folders::documents()
                            .getChildFile (companyFolder)
                            .getChildFile (productFolder)
                            .getChildFile ("Presets")),
      valueTreeState (state)
{
    if (! presetsDirectory.isDirectory())
        presetsDirectory.createDirectory(); // a failure shows later as an empty list and failed saves

    valueTreeState.state.addListener (this);
    currentPresetName.referTo (valueTreeState.state.getPropertyAsValue (presetNameProperty, nullptr));
}

PresetManager::~PresetManager()
{
    valueTreeState.state.removeListener (this);
}

const std::array<juce::Identifier, 27>& PresetManager::transientProperties()
{
    using namespace QRV;
    static const std::array<juce::Identifier, 27> properties {
        SERIAL,           SERIAL_ALERT_WRONG_SERIAL, DEVICE_IP,
        DEVICE_PORT,      SLAVE_CONNECTED_IP,        SLAVE_INDEX,
        DEVICE_COUNT,     DEVICE_CHECKER,            DEVICE_FINDER,
        DEVICE_FINDER_RESULT, DEVICE_FINDER_SEARCHING, DEVICE_NAME,
        DEVICE_QRV_TYPE,  CONNECTION,                BROADCAST,
        BROADCAST_DOWN,   SEARCHING_DEVICE_NUMBER,   UDP_CONNECTED,
        UDP_CONNECTION_REASON, UDP_JSON_DATA,        UDP_JSON_DATA_KNOBS,
        UDP_JSON_DATA_COMP, PLUGIN_INIT,             MOUSE_DRAG,
        APPDATA_PATH,     HTTP_PORT,                 MANUAL_OVERRIDE,
    };
    return properties;
}

const std::array<juce::Identifier, 3>& PresetManager::transientChildTypes()
{
    static const std::array<juce::Identifier, 3> types { QRV::DEVICE_IP_LIST, QRV::SERIAL_ARRAY, QRV::DNAME_ARRAY };
    return types;
}

//==============================================================================
// Names and files

juce::StringArray PresetManager::nameParts (const juce::String& name)
{
    // A leading "~" is an absolute path to JUCE on Linux only; refused on
    // every platform, so that a name means the same file everywhere.
    if (name.isEmpty() || juce::File::isAbsolutePath (name) || name.startsWithChar ('~'))
        return {};

    juce::StringArray parts;
    juce::String part;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (*p == '/' || *p == '\\')
        {
            parts.add (part);
            part.clear();
        }
        else
        {
            part += *p;
        }
    }
    parts.add (part);

    for (const auto& each : parts)
        if (each.isEmpty() || each == "." || each == "..")
            return {};

    return parts;
}

juce::File PresetManager::getPresetFile (const juce::String& name) const
{
    const auto parts = nameParts (name);
    if (parts.isEmpty())
        return {};

    // Built as text: getChildFile would treat a part starting with "~" as a
    // path of its own.
    const auto separator = juce::File::getSeparatorString();
    const juce::File file (presetsDirectory.getFullPathName() + separator + parts.joinIntoString (separator) + "."
                           + presetExtension);

    return file.isAChildOf (presetsDirectory) ? file : juce::File();
}

// The folders' names and the file's, without its extension, joined by "/".
// A "\" in a name (a Linux file may have one) stays as it is.
juce::String PresetManager::nameOf (const juce::StringArray& namesBelowFolder) const
{
    return namesBelowFolder.joinIntoString ("/").dropLastCharacters (presetExtension.length() + 1);
}

// Every file is listed by the name it shows and loaded from where it is, so
// a name that doesn't lead back to its file (one with a byte that isn't
// text, a "\" on Linux, a leading "~") is still a preset the user can load.
std::vector<PresetManager::ListedPreset> PresetManager::listPresets() const
{
    std::vector<ListedPreset> presets;

    for (const auto& found : PresetFolderScan::findFiles (presetsDirectory, "*." + presetExtension))
    {
        const auto name = nameOf (found.names);
        if (name.isNotEmpty() && ! name.endsWithChar ('/')
            && ! isLeftoverOfAnOlderSave (found.names[found.names.size() - 1], found.file))
            presets.push_back ({ name, found.file });
    }

    std::sort (presets.begin(), presets.end(), [] (const ListedPreset& a, const ListedPreset& b) {
        const auto order = NaturalOrder::compare (a.name, b.name);
        return order != 0 ? order < 0 : a.file.getUnits() < b.file.getUnits();
    });
    return presets;
}

juce::StringArray PresetManager::getAllPresets() const
{
    juce::StringArray names;
    for (const auto& preset : listPresets())
        names.add (preset.name);
    return names;
}

juce::String PresetManager::getCurrentPresetName() const
{
    return currentPresetName.toString();
}

void PresetManager::clearCurrentPresetName()
{
    setCurrentPreset ({}, {});
}

void PresetManager::setCurrentPreset (const juce::String& name, const QRV::Platform::NativePath& file)
{
    currentFile = file;
    currentFileName = name;
    currentPresetName = name;
}

QRV::Platform::NativePath PresetManager::getCurrentPresetFile() const
{
    const auto name = getCurrentPresetName();
    if (name.isEmpty())
        return {};
    if (! currentFile.isEmpty() && name == currentFileName)
        return currentFile;

    const auto file = getPresetFile (name);
    return file == juce::File() ? QRV::Platform::NativePath() : QRV::Platform::NativePath (file);
}

int PresetManager::indexOfCurrentPreset (const std::vector<ListedPreset>& presets) const
{
    const auto name = getCurrentPresetName();
    if (name.isEmpty())
        return -1;

    if (const auto file = getCurrentPresetFile(); ! file.isEmpty())
        for (size_t i = 0; i < presets.size(); ++i)
            if (presets[i].file == file)
                return (int) i;

    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].name == name)
            return (int) i;

    return -1;
}

PresetManager::SaveResult PresetManager::writePreset (const juce::String& name, const juce::ValueTree& preset,
                                                      const juce::File& file) const
{
    const auto failed = [&name] (const juce::String& reason) {
        return SaveResult { juce::Result::fail (name.quoted() + " could not be saved: " + reason + "."), {} };
    };

    if (const auto folder = makeFolderFor (file); folder.failed())
        return failed (folder.getErrorMessage());

    if (! PresetFile::canReplace (file))
        return failed (file.getFullPathName() + " is a folder or a special file, not a preset file");

    const auto xml = preset.createXml();
    if (xml == nullptr)
        return failed ("there was nothing to write");

    // An old file of that name that isn't a preset may be one the user still
    // needs (cut short, written by something else): it goes aside, not away.
    juce::File aside;
    if (isUnreadablePreset (file))
    {
        aside = DamagedFile::keepAside (file);
        if (aside == juce::File())
            return failed (file.getFullPathName() + " can't be read as a preset and could not be kept aside, so it is "
                                                    "left as it is");
    }

    if (const auto written = PresetFile::write (*xml, file); written.failed())
    {
        // The folder stays as it was: the old file goes back under its name.
        if (aside != juce::File() && ! file.exists())
            aside.moveFileTo (file);
        return failed (written.getErrorMessage());
    }

    return { juce::Result::ok(), aside };
}

// The folder of `file`, made with its missing parents. A plain file where a
// folder should be is named as such; anything else carries the system's reason.
juce::Result PresetManager::makeFolderFor (const juce::File& file) const
{
    const auto folder = file.getParentDirectory();
    if (folder.isDirectory())
        return juce::Result::ok();

    for (auto step = folder; ! step.isDirectory(); step = step.getParentDirectory())
    {
        if (step.exists())
            return juce::Result::fail (describeFolder (step) + " is a file, not a folder");
        if (step.getParentDirectory() == step)
            break;
    }

    if (const auto made = folder.createDirectory(); made.failed())
        return juce::Result::fail (describeFolder (folder) + " could not be made (" + made.getErrorMessage() + ")");

    return juce::Result::ok();
}

juce::String PresetManager::describeFolder (const juce::File& folder) const
{
    return (folder == presetsDirectory ? "the presets folder " : "") + folder.getFullPathName();
}

// Earlier versions saved through JUCE's temporary file, "<name>_temp<hex>.fxb"
// beside the preset; a save cut off left it behind, cut short. Such a file is
// no preset; one that reads whole is listed as the user may have named it so.
bool PresetManager::isLeftoverOfAnOlderSave (const juce::String& fileName, const QRV::Platform::NativePath& file) const
{
    const auto base = fileName.upToLastOccurrenceOf (".", false, false);
    const auto tag = base.fromLastOccurrenceOf ("_temp", false, false);
    if (! base.contains ("_temp") || tag.isEmpty() || tag.length() > 8 || ! tag.containsOnly ("0123456789abcdef"))
        return false;
    return ! isAcceptable (readPresetTree (file));
}

bool PresetManager::isUnreadablePreset (const juce::File& file) const
{
    return PresetFile::isRegularFile (file) && ! isAcceptable (readPresetTree (QRV::Platform::NativePath (file)));
}

//==============================================================================
// Saving

PresetManager::SaveResult PresetManager::savePreset (const juce::String& name)
{
    const auto file = getPresetFile (name);
    if (file == juce::File())
        return { juce::Result::fail (name.isEmpty() ? juce::String ("The preset needs a name.")
                                                    : name.quoted() + " can't be used as a preset name."),
                 {} };

    auto copy = valueTreeState.copyState();
    copy.setProperty (presetNameProperty, name, nullptr);
    stripTransientState (copy);

    auto saved = writePreset (name, copy, file);
    if (saved.result.wasOk())
        setCurrentPreset (name, QRV::Platform::NativePath (file));
    return saved;
}

void PresetManager::stripTransientState (juce::ValueTree& copy) const
{
    removeTransientChildren (copy);

    for (const auto& property : transientProperties())
        copy.removeProperty (property, nullptr);

    removeOverrideChildren (copy);
    removeNonAutomatableParams (copy);
}

// Every child of those types: SERIAL_ARRAY children accumulate.
void PresetManager::removeTransientChildren (juce::ValueTree& tree)
{
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (isTransientChildType (tree.getChild (i).getType()))
            tree.removeChild (i, nullptr);
}

void PresetManager::removeOverrideChildren (juce::ValueTree& tree)
{
    for (auto child : tree)
        for (int i = child.getNumChildren(); --i >= 0;)
            if (child.getChild (i).hasType (QRV::MANUAL_OVERRIDE))
                child.removeChild (i, nullptr);
}

void PresetManager::removeNonAutomatableParams (juce::ValueTree& tree) const
{
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        const auto child = tree.getChild (i);
        if (child.hasType (QRV::PARAM) && isNonAutomatable (child[QRV::PARAM_ID].toString()))
            tree.removeChild (i, nullptr);
    }
}

bool PresetManager::isNonAutomatable (const juce::String& parameterId) const
{
    const auto* parameter = valueTreeState.getParameter (parameterId);
    return parameter != nullptr && ! parameter->isAutomatable();
}

//==============================================================================
// Loading

bool PresetManager::loadPreset (const juce::String& name)
{
    // Missing files, folders, pipes and refused names: nothing to report.
    const auto file = getPresetFile (name);
    if (file == juce::File() || ! PresetFile::isRegularFile (file))
        return false;

    return loadFrom (name, QRV::Platform::NativePath (file));
}

// The user chose it from the list: a file that has gone meanwhile is told.
bool PresetManager::loadPreset (const ListedPreset& preset)
{
    if (preset.name.isEmpty())
        return false;

    if (! PresetFile::isRegularFile (preset.file))
    {
        reportGone (preset.name);
        return false;
    }

    return loadFrom (preset.name, preset.file);
}

bool PresetManager::loadFrom (const juce::String& name, const QRV::Platform::NativePath& file)
{
    auto preset = readPresetTree (file);
    if (! isAcceptable (preset))
        preset = migrate (name, file, preset);

    if (! isAcceptable (preset))
    {
        reportLoadError (name);
        return false;
    }

    applyPreset (name, file, prepareForLoad (preset));
    return true;
}

juce::ValueTree PresetManager::readPresetTree (const QRV::Platform::NativePath& file) const
{
    const auto xml = PresetFile::readXml (file);
    if (xml == nullptr)
        return {};

    stripTextElements (*xml);
    return juce::ValueTree::fromXml (*xml);
}

void PresetManager::stripTextElements (juce::XmlElement& xml)
{
    xml.deleteAllTextElements();

    for (auto* child : xml.getChildIterator())
        stripTextElements (*child);
}

// A value that is no number makes the whole file damaged, as a file cut
// short is: none of its values is taken.
bool PresetManager::isAcceptable (const juce::ValueTree& preset) const
{
    return preset.isValid() && preset.hasType (valueTreeState.state.getType())
           && ! PresetParameterCheck::holdsValuesThatAreNoNumbers (preset, valueTreeState);
}

// The hook takes the file as a juce::File: only a file its name leads back to.
juce::ValueTree PresetManager::migrate (const juce::String& name, const QRV::Platform::NativePath& file,
                                        const juce::ValueTree& preset)
{
    const auto presetFile = getPresetFile (name);
    if (onMigratePreset == nullptr || presetFile == juce::File() || QRV::Platform::NativePath (presetFile) != file)
        return preset;

    auto migrated = onMigratePreset (presetFile, valueTreeState.copyState());
    if (! migrated.isValid())
        return preset;

    saveMigratedPreset (name, migrated);
    return migrated;
}

// The file that failed validation stays as it is; the converted form goes
// next to it under a name of its own.
void PresetManager::saveMigratedPreset (const juce::String& name, const juce::ValueTree& migrated)
{
    const auto newName = name + " (migrated)";
    const auto file = getPresetFile (newName);
    if (file == juce::File())
        return;

    auto copy = migrated.createCopy();
    stripTransientState (copy);
    copy.setProperty (presetNameProperty, newName, nullptr);
    writePreset (newName, copy, file);
}

void PresetManager::reportLoadError (const juce::String& name) const
{
    if (onLoadError != nullptr)
        onLoadError ("Preset could not be loaded",
                     name.quoted() + " could not be loaded. The file may be corrupted or saved by an "
                                     "incompatible version of the plugin.");
}

void PresetManager::reportGone (const juce::String& name) const
{
    if (onLoadError != nullptr)
        onLoadError ("Preset could not be loaded",
                     name.quoted() + " could not be loaded: its file is no longer in the presets folder.");
}

juce::ValueTree PresetManager::prepareForLoad (const juce::ValueTree& preset) const
{
    // The parameter state writes parameter values into its tree only now and
    // then; its copy is flushed first, so it holds the values as they are.
    const auto live = valueTreeState.copyState();

    auto copy = preset.createCopy();
    carryRuntimeProperties (copy, live);
    removeTransientChildren (copy);
    removeOverrideChildren (copy);
    removeDuplicateParams (copy);
    PresetParameterCheck::clampValues (copy, valueTreeState);
    mergePresetParameters (copy, live);
    addMissingParams (copy, live);

    if (const auto deviceList = live.getChildWithName (QRV::DEVICE_IP_LIST); deviceList.isValid())
        copy.appendChild (deviceList.createCopy(), nullptr);

    checkBalance (copy, live);
    copy.setProperty (QRV::DUAL_MONO, dualMonoOf (copy), nullptr);
    return copy;
}

void PresetManager::carryRuntimeProperties (juce::ValueTree& copy, const juce::ValueTree& live)
{
    for (const auto& property : transientProperties())
    {
        if (live.hasProperty (property))
            copy.setProperty (property, live[property], nullptr);
        else
            copy.removeProperty (property, nullptr);
    }
}

// The parameter state binds a parameter to the last child with its ID, the
// rest of the system reads the first; a file with both must not split them.
void PresetManager::removeDuplicateParams (juce::ValueTree& tree)
{
    juce::StringArray seen;

    for (int i = 0; i < tree.getNumChildren();)
    {
        const auto child = tree.getChild (i);
        if (child.hasType (QRV::PARAM) && ! seen.addIfNotAlreadyThere (child[QRV::PARAM_ID].toString()))
            tree.removeChild (i, nullptr);
        else
            ++i;
    }
}

void PresetManager::mergePresetParameters (juce::ValueTree& target, const juce::ValueTree& source) const
{
    for (const auto& liveChild : source)
    {
        if (! liveChild.hasType (QRV::PARAM))
            continue;

        const auto parameterId = liveChild[QRV::PARAM_ID].toString();
        if (! isNonAutomatable (parameterId))
            continue;

        removeParamsWithId (target, parameterId);
        target.appendChild (liveChild.createCopy(), nullptr);
    }
}

// A parameter the file does not mention keeps its value. The parameter state
// would keep it too, but would add its child without a "value" until the
// next change; readers of the tree should find the value there at once.
void PresetManager::addMissingParams (juce::ValueTree& target, const juce::ValueTree& live)
{
    for (const auto& liveChild : live)
        if (liveChild.hasType (QRV::PARAM)
            && ! target.getChildWithProperty (QRV::PARAM_ID, liveChild[QRV::PARAM_ID]).hasType (QRV::PARAM))
            target.appendChild (liveChild.createCopy(), nullptr);
}

// BALANCE goes to the unit after the load: only a finite number does.
void PresetManager::checkBalance (juce::ValueTree& copy, const juce::ValueTree& live)
{
    if (! copy.hasProperty (QRV::BALANCE))
        return;

    const auto balance = PresetParameterCheck::readNumber (copy[QRV::BALANCE]);

    if (balance.has_value() && std::isfinite (*balance))
        copy.setProperty (QRV::BALANCE, *balance, nullptr);
    else if (live.hasProperty (QRV::BALANCE))
        copy.setProperty (QRV::BALANCE, live[QRV::BALANCE], nullptr);
    else
        copy.removeProperty (QRV::BALANCE, nullptr);
}

// What "22" will be once the copy is the state: the file's (already checked)
// value, or the live one when the file has none.
bool PresetManager::dualMonoOf (const juce::ValueTree& copy) const
{
    for (const auto& child : copy)
        if (child.hasType (QRV::PARAM) && child[QRV::PARAM_ID].toString() == dualMonoParameterId)
            return (float) child[QRV::PARAM_VALUE] >= 0.5f;

    const auto* value = valueTreeState.getRawParameterValue (dualMonoParameterId);
    return value != nullptr && value->load() >= 0.5f;
}

void PresetManager::applyPreset (const juce::String& name, const QRV::Platform::NativePath& file,
                                 const juce::ValueTree& prepared)
{
    const juce::ScopedValueSetter<bool> loading (loadingPreset, true);

    // The parameter state binds its parameters to the new children and takes
    // their values here; the processor's parameter listener sends each change.
    valueTreeState.replaceState (prepared);
    setCurrentPreset (name, file);
    announceLoadedState();
}

// Listeners learnt of the new tree only through valueTreeRedirected. DUAL_MONO
// and BALANCE are announced as changes too: the editor lays itself out again
// and the processor sends the balance to the unit.
void PresetManager::announceLoadedState()
{
    auto& state = valueTreeState.state;

    const auto* dualMono = valueTreeState.getRawParameterValue (dualMonoParameterId);
    const bool dualMonoOn = dualMono != nullptr && dualMono->load() >= 0.5f;

    if (state[QRV::DUAL_MONO].isBool() && (bool) state[QRV::DUAL_MONO] == dualMonoOn)
        state.sendPropertyChangeMessage (QRV::DUAL_MONO);
    else
        state.setProperty (QRV::DUAL_MONO, dualMonoOn, nullptr);

    if (state.hasProperty (QRV::BALANCE))
        state.sendPropertyChangeMessage (QRV::BALANCE);
}

//==============================================================================
// State listener

// A new unit: the current preset name no longer describes what it holds. Only
// the root's address counts; the entries of the device list carry addresses too.
void PresetManager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property != QRV::DEVICE_IP || tree != valueTreeState.state)
        return;

    setCurrentPreset ({}, {});
}

void PresetManager::valueTreeRedirected (juce::ValueTree& tree)
{
    currentPresetName.referTo (tree.getPropertyAsValue (presetNameProperty, nullptr));
}
} // namespace Service
