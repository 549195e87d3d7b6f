// The preset store on a real processor's state tree. Every test points HOME
// at a fresh temporary folder before the processor (and with it the store) is
// made, so the store's documents folder is $HOME/Documents there and the
// user's real documents folder is never touched.
#include <gtest/gtest.h>

#include "support/FileSizeLimit.h"
#include "support/KilledWrite.h"
#include "support/FullDisk.h"
#include "support/FileSystemLinks.h"
#include "support/NamedFiles.h"
#include "support/PresetFileNames.h"
#include "support/TemporaryHome.h"

#include "base/Identifiers.h"
#include "base/Utf8Text.h"
#include "platform/RegularFile.h"
#include "platform/WholeFile.h"
#include "processor/PluginProcessor.h"
#include "support/PluginProcessorTestAccess.h"
#include "service/NaturalOrder.h"
#include "service/PresetFile.h"
#include "service/PresetManager.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <thread>

using namespace QRV;

namespace juce
{
// Google Test finds PrintTo through argument-dependent lookup, so it must sit in namespace juce
// beside the type. A failed comparison then shows the text in quotes, which makes leading or
// trailing spaces and empty strings visible.
void PrintTo (const String& text, std::ostream* out)
{
    *out << text.quoted().toStdString();
}

// Prints a name list as "{ a, b }" so a failed list comparison shows both lists in full. An empty
// array prints as "{  }".
void PrintTo (const StringArray& names, std::ostream* out)
{
    *out << "{ " << names.joinIntoString (", ").toStdString() << " }";
}
} // namespace juce

namespace
{
// The runtime-only properties and child types, as the state vocabulary marks them.
const char* const runtimeOnlyProperties[] {
    "SERIAL", "SERIAL_ALERT_WRONG_SERIAL", "DEVICE_IP", "DEVICE_PORT", "SLAVE_CONNECTED_IP", "SLAVE_INDEX",
    "DEVICE_COUNT", "DEVICE_CHECKER", "DEVICE_FINDER", "DEVICE_FINDER_RESULT", "DEVICE_FINDER_SEARCHING",
    "DEVICE_NAME", "DEVICE_QRV_TYPE", "CONNECTION", "BROADCAST", "BROADCAST_DOWN", "SEARCHING_DEVICE_NUMBER",
    "UDP_CONNECTED", "UDP_CONNECTION_REASON", "UDP_JSON_DATA", "UDP_JSON_DATA_KNOBS", "UDP_JSON_DATA_COMP",
    "PLUGIN_INIT", "MOUSE_DRAG", "APPDATA_PATH", "HTTP_PORT", "MANUAL_OVERRIDE",
};
// Child types a saved preset must not contain. The test of the file's form drops these when it
// builds the list of children it expects in the file.
const char* const runtimeOnlyChildTypes[] { "DEVICE_IP_LIST", "SERIAL_ARRAY", "DNAME_ARRAY" };
// Parameter IDs that get no PARAM element in a saved file and keep their live value across a load.
// With 21 PARAM children in the live tree, this leaves the 18 elements the form test counts.
const char* const nonAutomatableIds[] { "6", "7", "vlm_style_green" };

// Linear search comparing the String with each C string, so these tables can stay plain literals.
// An empty range gives false.
bool isOneOf (const juce::String& text, const char* const* begin, const char* const* end)
{
    return std::any_of (begin, end, [&] (const char* each) { return text == each; });
}

// Only the root's own properties are checked against this table. Children are filtered by type
// with the next helper.
bool isRuntimeOnlyProperty (const juce::String& name)
{
    return isOneOf (name, std::begin (runtimeOnlyProperties), std::end (runtimeOnlyProperties));
}

bool isRuntimeOnlyChild (const juce::String& type)
{
    return isOneOf (type, std::begin (runtimeOnlyChildTypes), std::end (runtimeOnlyChildTypes));
}

bool isNonAutomatable (const juce::String& id)
{
    return isOneOf (id, std::begin (nonAutomatableIds), std::end (nonAutomatableIds));
}

// Makes the parent folder first, so nested preset paths such as "Banks/Old.fxb" can be written
// directly. The text goes in as its raw UTF-8 bytes, so tests control every byte. A failed ASSERT
// here only returns from this helper, not from the calling test.
void writeBytes (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

// Reads raw bytes and turns them into a String as UTF-8. A file that can't be read gives an empty
// block, so an empty string, which tests compare like any other content.
juce::String readBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data.toString();
}

// A preset file as a hand-written one would look.
juce::String presetText (const juce::String& rootAttributes, const juce::String& children)
{
    // The attributes and children are pasted in unescaped, so callers pass well-formed markup. An
    // empty attribute string leaves a space before ">", which is still valid XML.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VELMOR " + rootAttributes + ">\n" + children + "</VELMOR>\n";
}

juce::String param (const juce::String& id, const juce::String& value)
{
    // One line per parameter. The value is written exactly as given, so tests can put text that is
    // no number, spaces or exponents into the file.
    return "  <PARAM id=\"" + id + "\" value=\"" + value + "\"/>\n";
}

// Counts only direct children of the given tree, not deeper ones.
int countChildren (const juce::ValueTree& tree, const juce::Identifier& type)
{
    int count = 0;
    for (const auto& child : tree)
        count += child.hasType (type) ? 1 : 0;
    return count;
}

// Counts MANUAL_OVERRIDE children one level down, under each child of the root (the PARAM elements
// where addOverrideChild puts them). It does not count the root's own children.
int countOverrideChildren (const juce::ValueTree& tree)
{
    int count = 0;
    for (const auto& child : tree)
        count += countChildren (child, MANUAL_OVERRIDE);
    return count;
}

// Records every property change on the live state and the value it had then.
struct PropertyRecorder : juce::ValueTree::Listener
{
    // One notification: which property changed and the value read at that moment. A later change
    // therefore can't alter what was recorded.
    struct Change
    {
        juce::Identifier property;
        juce::var value;
    };

    std::vector<Change> changes;

    // A listener on the root also hears about changes in its children, so `tree` may be a child,
    // such as a device list entry. The value is read from the tree that changed.
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
    {
        changes.push_back ({ property, tree[property] });
    }

    // Values for one property, in the order they were announced. An empty result means no
    // notification came at all.
    std::vector<juce::var> valuesOf (const juce::Identifier& property) const
    {
        std::vector<juce::var> values;
        for (const auto& change : changes)
            if (change.property == property)
                values.push_back (change.value);
        return values;
    }
};

// Records whether the store said it was loading when a parameter changed.
struct LoadingProbe : juce::AudioProcessorValueTreeState::Listener
{
    // Keeps a reference, so the store must outlive the probe. In the fixture the processor owns
    // the store and outlives each test body.
    explicit LoadingProbe (const Service::PresetManager& store) : presets (store) {}

    // The parameter ID and value are ignored. Only the store's loading flag at the moment of each
    // change is kept, to show that every change made by a load happens while the flag is set.
    void parameterChanged (const juce::String&, float) override { sawLoading.push_back (presets.isLoadingPreset()); }

    const Service::PresetManager& presets;
    std::vector<bool> sawLoading;
};



// Each test gets a fresh processor under a temporary HOME. `presets` points into the processor and
// is valid only between SetUp and TearDown.
class PresetStore : public ::testing::Test
{
protected:
    // Members are initialised before SetUp runs, so `home` already points HOME at the scratch
    // folder when the processor, and with it the store, is made.
    void SetUp() override
    {
        processor = std::make_unique<PluginProcessor>();
        presets = &processor->getPresetManager();
        ASSERT_NE (presets, nullptr);
    }

    // Drops the processor before the fixture's members are destroyed, so the store is gone before
    // the temporary home it uses.
    void TearDown() override { processor.reset(); }

    // The live state tree itself, not a copy. Changes made through it reach the processor's
    // listeners.
    juce::ValueTree& live() { return processor->getValueTreeState().state; }
    // A text snapshot of the whole state. Tests compare it before and after an action to show that
    // nothing in the live state changed.
    juce::String liveXml() { return processor->getValueTreeState().copyState().toXmlString(); }

    // Takes the value in the parameter's own range and converts it to 0..1 for
    // setValueNotifyingHost. For example, 100 on parameter "0", whose range runs 0..255 as the
    // clamping rows show, is set as about 0.392. An unknown ID fails here instead of crashing.
    void setParameter (const juce::String& id, float value)
    {
        auto* parameter = processor->getValueTreeState().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Reads the raw value in the parameter's own range, the same scale setParameter takes.
    float parameter (const juce::String& id) { return processor->getValueTreeState().getRawParameterValue (id)->load(); }

    // Joins a path onto the presets folder without the store's name checks. This lets tests place
    // files with names the store would refuse, such as "blocked" or hidden ".saving" files.
    juce::File presetFile (const juce::String& relativePath)
    {
        return presets->presetsDirectory.getChildFile (relativePath);
    }

    // Adds a MANUAL_OVERRIDE child, with a property of the same name set to true, under the PARAM
    // with that ID. Saves and loads must drop such children, as countOverrideChildren checks.
    void addOverrideChild (const juce::String& parameterId)
    {
        juce::ValueTree overrideChild (MANUAL_OVERRIDE);
        overrideChild.setProperty (MANUAL_OVERRIDE, true, nullptr);
        live().getChildWithProperty (PARAM_ID, parameterId).appendChild (overrideChild, nullptr);
    }

    // Each call adds another SERIAL_ARRAY to the root. Two calls make two, so a test can show that
    // every copy is stripped, not only the first.
    void addSerialArray (const juce::String& serial)
    {
        juce::ValueTree item (SERIAL_ARRAY_ITEM);
        item.setProperty (SERIAL, serial, nullptr);
        juce::ValueTree array (SERIAL_ARRAY);
        array.appendChild (item, nullptr);
        live().appendChild (array, nullptr);
    }

    // Reuses the root's existing device list, or makes one, then replaces its entries with a
    // single entry. The root therefore never holds more than one DEVICE_IP_LIST.
    void setDeviceList (const juce::String& address, const juce::String& serial)
    {
        auto list = live().getChildWithName (DEVICE_IP_LIST);
        if (! list.isValid())
        {
            list = juce::ValueTree (DEVICE_IP_LIST);
            live().appendChild (list, nullptr);
        }
        list.removeAllChildren (nullptr);
        juce::ValueTree entry (DEVICE_IP);
        entry.setProperty (DEVICE_IP, address, nullptr);
        entry.setProperty (SERIAL, serial, nullptr);
        list.appendChild (entry, nullptr);
    }

    // Sets the root's connection properties and the device list together, as a connected unit
    // would have them. These are the runtime values a load must leave alone.
    void setConnection (const juce::String& address, const juce::String& serial, int port)
    {
        live().setProperty (DEVICE_IP, address, nullptr);
        live().setProperty (SERIAL, serial, nullptr);
        live().setProperty (DEVICE_PORT, port, nullptr);
        live().setProperty (CONNECTION, true, nullptr);
        setDeviceList (address, serial);
    }

    QrvTest::TemporaryHome home { "qrv-preset-home" }; // before the processor, so the store is made under it
    std::unique_ptr<PluginProcessor> processor;
    // Owned by the processor; a plain pointer that is reset with it.
    Service::PresetManager* presets = nullptr;
};
} // namespace

//==============================================================================
TEST_F (PresetStore, FolderIsMadeUnderTheDocumentsFolder)
{
    // HOME is the scratch folder, so the documents folder is $HOME/Documents and the presets
    // folder is three levels below it.
    const auto expected = home.folder.getChildFile ("Documents/Quorvane/Velmora/Presets");
    EXPECT_EQ (presets->presetsDirectory, expected);
    EXPECT_TRUE (expected.isDirectory());
    EXPECT_EQ (presets->presetExtension, "fxb");
    // getPresetFile adds the extension itself, so "Lead" maps to "Lead.fxb" directly inside the
    // presets folder.
    EXPECT_EQ (presets->getPresetFile ("Lead"), expected.getChildFile ("Lead.fxb"));
}

// The documents folder as the desktop's user-dirs file names it; the root
// (or anything unusable) gives way to the home folder.
TEST (PresetFolder, NoUsableDocumentsFolderMeansTheHomeFolder)
{
    struct Row
    {
        const char* userDirsLine;
        const char* expectedBase; // relative to HOME
    };
    // "/" counts as unusable and gives way to HOME itself (empty base). "$HOME/Papers" is expanded
    // against the temporary HOME.
    const Row rows[] {
        { "XDG_DOCUMENTS_DIR=\"/\"", "" },
        { "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"", "Papers" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.userDirsLine);
        QrvTest::TemporaryHome home ("qrv-preset-home");
        // The Papers folder is made up front so the second row names a folder that exists.
        home.folder.getChildFile ("Papers").createDirectory();
        // The user-dirs file is written under the temporary HOME before the processor exists,
        // because the store picks its folder when it is made.
        writeBytes (home.folder.getChildFile (".config/user-dirs.dirs"), juce::String (row.userDirsLine) + "\n");

        PluginProcessor processor;
        const auto expected = home.folder.getChildFile (row.expectedBase).getChildFile ("Quorvane/Velmora/Presets");
        EXPECT_EQ (processor.getPresetManager().presetsDirectory, expected);
        EXPECT_TRUE (expected.isDirectory());
        // Checks that the "/" row made nothing at the file system root.
        EXPECT_FALSE (juce::File ("/Quorvane/Velmora").exists());
    }
}

//==============================================================================
TEST_F (PresetStore, RoundTripRestoresTheValuesAndKeepsTheLiveState)
{
    // Values inside each parameter's range, so none is clamped and each must come back exactly
    // after the load.
    const std::pair<const char*, float> stored[] { { "0", 100.0f }, { "10", 3.0f }, { "21", 12.5f }, { "14", 1.0f } };
    for (const auto& [id, value] : stored)
        setParameter (id, value);
    // The non-automatable parameters get values before the save and different ones after it. Only
    // the later values may remain after the load.
    setParameter ("6", 5.0f);
    setParameter ("7", 3.0f);
    setParameter ("vlm_style_green", 0.0f);
    live().setProperty (BALANCE, 1.5, nullptr);
    live().setProperty (COMP, 7, nullptr);
    live().setProperty (COMP_R, 9, nullptr);
    // Runtime state present at save time: connection, device list, two serial arrays and an
    // override child. None of it may come back with the load.
    setConnection ("10.0.0.5", "SN-SAVED", 5000);
    addSerialArray ("SN-A");
    addSerialArray ("SN-B");
    addOverrideChild ("0");

    presets->savePreset ("Round");
    ASSERT_TRUE (presets->getPresetFile ("Round").existsAsFile());

    // Everything changes after the save: the user turns knobs, another unit is
    // adopted, the non-automatable parameters are set anew.
    for (const auto& [id, value] : stored)
        setParameter (id, 0.0f);
    setParameter ("6", 2.0f);
    setParameter ("7", 10.0f);
    setParameter ("vlm_style_green", 1.0f);
    live().setProperty (BALANCE, -2.0, nullptr);
    live().setProperty (COMP, 0, nullptr);
    live().removeProperty (COMP_R, nullptr);
    setConnection ("10.0.0.7", "SN-LIVE", 6000);
    // A copy of the live device list, taken just before the load, which the load must leave
    // equivalent.
    const auto liveDeviceList = live().getChildWithName (DEVICE_IP_LIST).createCopy();

    presets->loadPreset ("Round");

    for (const auto& [id, value] : stored)
        EXPECT_FLOAT_EQ (parameter (id), value) << id;
    EXPECT_DOUBLE_EQ ((double) live()[BALANCE], 1.5);
    EXPECT_EQ ((int) live()[COMP], 7);
    EXPECT_EQ ((int) live()[COMP_R], 9);
    EXPECT_EQ (live()[PRESET_NAME].toString(), "Round");
    EXPECT_EQ (presets->getCurrentPresetName(), "Round");

    EXPECT_FLOAT_EQ (parameter ("6"), 2.0f);
    EXPECT_FLOAT_EQ (parameter ("7"), 10.0f);
    EXPECT_FLOAT_EQ (parameter ("vlm_style_green"), 1.0f);

    EXPECT_EQ (live()[DEVICE_IP].toString(), "10.0.0.7");
    EXPECT_EQ (live()[SERIAL].toString(), "SN-LIVE");
    EXPECT_EQ ((int) live()[DEVICE_PORT], 6000);
    EXPECT_TRUE ((bool) live()[CONNECTION]);
    // Neither value is set by this test. After a load HTTP_PORT reads 80 and DEVICE_NAME reads
    // "VELMOR", whatever the saved state held.
    EXPECT_EQ ((int) live()[HTTP_PORT], 80);
    EXPECT_EQ (live()[DEVICE_NAME].toString(), "VELMOR");
    EXPECT_TRUE (live().getChildWithName (DEVICE_IP_LIST).isEquivalentTo (liveDeviceList));
    EXPECT_EQ (countChildren (live(), DEVICE_IP_LIST), 1);
    EXPECT_EQ (countChildren (live(), SERIAL_ARRAY), 0);
    EXPECT_EQ (countChildren (live(), DNAME_ARRAY), 0);
    EXPECT_EQ (countOverrideChildren (live()), 0);
    // All 21 parameters still have a PARAM child after the load, including the three the file left
    // out.
    EXPECT_EQ (countChildren (live(), PARAM), 21);
}

TEST_F (PresetStore, FileHasTheXmlFormOfTheStrippedState)
{
    setParameter ("0", 100.0f);
    setParameter ("6", 5.0f);
    live().setProperty (BALANCE, 1.5, nullptr);
    live().setProperty (COMP, 7, nullptr);
    live().setProperty (COMP_R, 9, nullptr);
    // METER_IMAGE_NUMBER is set so that one more ordinary root property is there to test the
    // ordering.
    live().setProperty (METER_IMAGE_NUMBER, 0, nullptr);
    setConnection ("10.0.0.5", "SN-SAVED", 5000);
    // UDP_CONNECTION_REASON is runtime-only, so it must be missing from the file's attributes.
    live().setProperty (UDP_CONNECTION_REASON, "reason", nullptr);
    addSerialArray ("SN-A");
    addSerialArray ("SN-B");
    live().appendChild (juce::ValueTree (DNAME_ARRAY), nullptr);
    live().appendChild (juce::ValueTree (DNAME_ARRAY), nullptr);
    addOverrideChild ("0");
    // Two overrides on the same parameter and one on another, so stripping must take every
    // MANUAL_OVERRIDE, not only the first.
    addOverrideChild ("0");
    addOverrideChild ("1");
    // A child type the store does not know; it must be saved unchanged.
    juce::ValueTree extra ("EXTRA");
    extra.setProperty ("note", "kept", nullptr);
    live().appendChild (extra, nullptr);

    presets->savePreset ("Form");
    const auto text = readBytes (presets->getPresetFile ("Form"));

    // JUCE's default text format: UTF-8 declaration, CR LF line ends, wrapped at 60.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // Removes every CR LF pair first; any CR or LF still left belongs to a line that doesn't end
    // in CR LF. indexOfAnyOf returns -1 when there is none.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "every line ends in CR LF";
    EXPECT_TRUE (text.fromFirstOccurrenceOf ("<VELMOR", false, false).upToFirstOccurrenceOf (">", false, false)
                     .contains ("\r\n"))
        << "the root's attributes are wrapped";

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("VELMOR"));

    // Root attributes: the live root's properties in their order, less the
    // runtime-only ones, with the preset's own name.
    juce::StringArray expectedAttributes;
    for (int i = 0; i < live().getNumProperties(); ++i)
        if (! isRuntimeOnlyProperty (live().getPropertyName (i).toString()))
            expectedAttributes.add (live().getPropertyName (i).toString());
    // Adds presetName at the end only if the live root doesn't already have it. A live presetName
    // keeps its place among the other attributes.
    expectedAttributes.addIfNotAlreadyThere ("presetName");

    juce::StringArray attributes;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        attributes.add (xml->getAttributeName (i));
    // StringArray equality is order-sensitive, so attribute order is checked along with the set of
    // names.
    EXPECT_EQ (attributes, expectedAttributes);
    EXPECT_TRUE (attributes.contains ("BALANCE") && attributes.contains ("COMP") && attributes.contains ("COMP_R"));
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Form");
    EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("BALANCE"), 1.5);

    // Children: the automatable parameters and the other children, in the
    // live order, without the runtime-only children.
    juce::StringArray expectedChildren;
    // The expected children come from the live tree's own order. PARAMs are kept only for
    // automatable IDs, and other children only if their type isn't runtime-only.
    for (const auto& child : live())
    {
        const auto type = child.getType().toString();
        if (type == "PARAM" && ! isNonAutomatable (child[PARAM_ID].toString()))
            expectedChildren.add ("PARAM " + child[PARAM_ID].toString());
        else if (type != "PARAM" && ! isRuntimeOnlyChild (type))
            expectedChildren.add (type);
    }

    juce::StringArray children;
    for (auto* child : xml->getChildIterator())
    {
        if (child->hasTagName ("PARAM"))
        {
            const auto id = child->getStringAttribute ("id");
            children.add ("PARAM " + id);
            // Exactly "id" and "value", and no children, so override children and any other PARAM
            // properties are gone.
            EXPECT_EQ (child->getNumAttributes(), 2) << id;
            EXPECT_EQ (child->getNumChildElements(), 0) << id;
            EXPECT_FLOAT_EQ ((float) child->getDoubleAttribute ("value"), parameter (id)) << id;
        }
        else
        {
            children.add (child->getTagName());
        }
    }
    EXPECT_EQ (children, expectedChildren);
    EXPECT_TRUE (children.contains ("EXTRA"));
    int paramElements = 0;
    for (const auto& child : children)
        paramElements += child.startsWith ("PARAM ") ? 1 : 0;
    // 18 is the 21 parameters less the three non-automatable ones.
    EXPECT_EQ (paramElements, 18) << "one element per automatable parameter";
}

TEST_F (PresetStore, SavingUnderAnExistingNameReplacesTheFile)
{
    setParameter ("0", 10.0f);
    presets->savePreset ("Same");
    setParameter ("0", 20.0f);
    presets->savePreset ("Same");

    const auto xml = juce::parseXML (readBytes (presets->getPresetFile ("Same")));
    ASSERT_NE (xml, nullptr);
    EXPECT_DOUBLE_EQ (xml->getChildByAttribute ("id", "0")->getDoubleAttribute ("value"), 20.0);
    // Only the one file is left in the folder: the second save left no temporary file or copy
    // beside it.
    EXPECT_EQ (presets->presetsDirectory.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// A file from an older form, with text, foreign extras and runtime state in it.
TEST_F (PresetStore, ExtraContentLoadsAndFileRuntimeStateIsIgnored)
{
    setConnection ("10.0.0.7", "SN-LIVE", 6000);
    setParameter ("6", 4.0f);
    setParameter ("7", 12.0f);
    // Parameter "2" is set live but left out of the file; it must keep this value through the
    // load.
    setParameter ("2", 17.0f);
    // The file holds root text, a duplicated ID, non-automatable values, overrides with text
    // inside a PARAM, an unknown nested child and runtime children repeated.
    writeBytes (presetFile ("Old.fxb"),
                presetText ("FUTURE=\"yes\" BRIGHTNESS_SCREEN_LED=\"3\" DEVICE_IP=\"6.6.6.6\" SERIAL=\"SN-FILE\" "
                            "UDP_CONNECTED=\"1\" HTTP_PORT=\"1\"",
                            "some text\n" + param ("0", "42") + param ("0", "43") + param ("6", "9")
                                + param ("7", "1") + param ("vlm_style_green", "0")
                                + "  <PARAM id=\"1\" value=\"5\"><MANUAL_OVERRIDE MANUAL_OVERRIDE=\"1\"/>"
                                  "<MANUAL_OVERRIDE MANUAL_OVERRIDE=\"1\"/>text</PARAM>\n"
                                  "  <FUTURE_CHILD a=\"b\">inner text<GRANDCHILD/></FUTURE_CHILD>\n"
                                  "  <SERIAL_ARRAY/><SERIAL_ARRAY/><DNAME_ARRAY/><DEVICE_IP_LIST/><DEVICE_IP_LIST/>\n"));

    presets->loadPreset ("Old");

    EXPECT_EQ (live()["FUTURE"].toString(), "yes");
    EXPECT_EQ (live()[BRIGHTNESS_SCREEN_LED].toString(), "3");
    const auto futureChild = live().getChildWithName ("FUTURE_CHILD");
    ASSERT_TRUE (futureChild.isValid());
    EXPECT_EQ (futureChild["a"].toString(), "b");
    EXPECT_EQ (futureChild.getNumChildren(), 1);

    // Two PARAM elements with ID "0": the first one's value is the one taken.
    EXPECT_FLOAT_EQ (parameter ("0"), 42.0f) << "the first of two children with one ID";
    EXPECT_EQ (countChildren (live(), PARAM), 21);
    EXPECT_FLOAT_EQ (parameter ("1"), 5.0f);
    EXPECT_FLOAT_EQ (parameter ("6"), 4.0f);
    EXPECT_FLOAT_EQ (parameter ("7"), 12.0f);
    // The file's 0 for this non-automatable parameter is ignored; it keeps the value it had before
    // the load.
    EXPECT_FLOAT_EQ (parameter ("vlm_style_green"), 1.0f);

    EXPECT_EQ (live()[DEVICE_IP].toString(), "10.0.0.7");
    EXPECT_EQ (live()[SERIAL].toString(), "SN-LIVE");
    // The file's HTTP_PORT of 1 is not taken.
    EXPECT_EQ ((int) live()[HTTP_PORT], 80);
    // The file's UDP_CONNECTED is neither applied nor left on the root.
    EXPECT_FALSE (live().hasProperty (UDP_CONNECTED));
    EXPECT_EQ (countChildren (live(), SERIAL_ARRAY), 0);
    EXPECT_EQ (countChildren (live(), DNAME_ARRAY), 0);
    EXPECT_EQ (countChildren (live(), DEVICE_IP_LIST), 1);
    EXPECT_EQ (countOverrideChildren (live()), 0);

    // Parameters the file leaves out keep their value, and the tree shows it.
    EXPECT_FLOAT_EQ (parameter ("2"), 17.0f);
    // Every PARAM child carries a PARAM_VALUE equal to its parameter, so the tree agrees with the
    // parameters even for IDs the file never mentioned.
    for (const auto& child : live())
    {
        if (! child.hasType (PARAM))
            continue;
        const auto id = child[PARAM_ID].toString();
        EXPECT_TRUE (child.hasProperty (PARAM_VALUE)) << id;
        EXPECT_FLOAT_EQ ((float) child[PARAM_VALUE], parameter (id)) << id;
    }
}

//==============================================================================
TEST_F (PresetStore, LoadedValuesAreBroughtIntoTheirRange)
{
    struct Row
    {
        const char* id;
        const char* valueAttribute; // nullptr: no value attribute at all
        float liveValue;
        float expected;
    };
    // The clamping shows the ranges: "0" runs 0..255, "10" tops out at 10 and "14" starts at 1.
    // For example, "300" on "0" becomes 255 and "1e30" also becomes 255. " 12.5 " is read despite
    // its spaces, and "1e2" is read as 100.
    const Row rows[] {
        { "0", "300", 77, 255 },    { "0", "-5", 77, 0 },       { "0", "1e30", 77, 255 },
        { "0", "-1e30", 77, 0 },    { "0", " 12.5 ", 77, 12.5 }, { "0", "1e2", 77, 100 },
        { "10", "11", 7, 10 },      { "14", "7", 0, 1 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.id) + " = " + (row.valueAttribute != nullptr ? row.valueAttribute : "(none)"));
        setParameter (row.id, row.liveValue);
        // The nullptr branch writes a PARAM with no value attribute; no row here uses it.
        const auto child = row.valueAttribute != nullptr ? param (row.id, row.valueAttribute)
                                                         : "  <PARAM id=\"" + juce::String (row.id) + "\"/>\n";
        // Each row overwrites the same file, so every load reads only that row's single PARAM.
        writeBytes (presetFile ("Range.fxb"), presetText ("", child));

        EXPECT_TRUE (presets->loadPreset ("Range"));

        EXPECT_FLOAT_EQ (parameter (row.id), row.expected);
        // The tree must hold the clamped value as a number (double or int), not as the file's
        // text.
        const auto value = live().getChildWithProperty (PARAM_ID, row.id)[PARAM_VALUE];
        EXPECT_TRUE (value.isDouble() || value.isInt());
        EXPECT_FLOAT_EQ ((float) value, row.expected);
    }
}

namespace
{
// A file in UTF-16 with its byte order mark: the ASCII text's characters,
// each as one unit, with `units` in place of its '@'.
juce::MemoryBlock utf16File (const std::string& text, const std::vector<juce::uint16>& units, bool bigEndian)
{
    // Each ASCII character becomes one 16-bit unit, and each '@' becomes the whole `units` list,
    // so a test can put any sequence of units, valid or not, between known text.
    std::vector<juce::uint16> all;
    for (const auto ch : text)
        if (ch == '@')
            all.insert (all.end(), units.begin(), units.end());
        else
            all.push_back ((juce::uint16) ch);

    juce::MemoryBlock data;
    // Writes one unit as two bytes in the chosen order: high byte first for big-endian, low byte
    // first otherwise.
    const auto put = [&] (juce::uint16 unit) {
        const unsigned char bytes[] { (unsigned char) (bigEndian ? unit >> 8 : unit & 0xff),
                                      (unsigned char) (bigEndian ? unit & 0xff : unit >> 8) };
        data.append (bytes, 2);
    };
    // The byte order mark comes first so the reader can tell which order the rest uses.
    put (0xfeff);
    for (const auto unit : all)
        put (unit);
    return data;
}
} // namespace

// Presets written as UTF-16 load in either byte order; their text becomes
// valid UTF-8 whatever its units hold: a pair its character, a lone
// surrogate, a NUL unit or a cut-off last byte U+FFFD.
TEST_F (PresetStore, Utf16PresetsLoadAndTheirTextIsValidUtf8)
{
    for (const bool bigEndian : { false, true })
    {
        SCOPED_TRACE (bigEndian ? "big-endian" : "little-endian");
        setParameter ("0", 5.0f);
        const auto file = presetFile ("Wide.fxb");
        // First a whole preset in UTF-16 with nothing unusual in it, to show that both byte orders
        // load at all.
        const auto preset = utf16File (presetText ("", param ("0", "111")).toStdString(), {}, bigEndian);
        ASSERT_TRUE (file.replaceWithData (preset.getData(), preset.getSize()));
        EXPECT_TRUE (presets->loadPreset ("Wide"));
        EXPECT_FLOAT_EQ (parameter ("0"), 111.0f);

        struct Case
        {
            const char* what;
            std::vector<juce::uint16> units;
            std::string expected;
        };
        // The UTF-8 bytes of U+FFFD, which the test's own comment names as the replacement for
        // units that don't decode.
        const std::string replacement = "\xEF\xBF\xBD";
        // "two high surrogates": the first has no low surrogate after it and is replaced, while
        // the second pairs with the low one and decodes.
        const Case cases[] {
            { "a pair", { 0xd83c, 0xdf9b }, "\xF0\x9F\x8E\x9B" },
            { "a character of two bytes", { 0x00fc }, "\xC3\xBC" },
            { "a character of three bytes", { 0x20ac }, "\xE2\x82\xAC" },
            { "a lone high surrogate", { 0xd83c, 'b' }, replacement + "b" },
            { "a lone low surrogate", { 0xdf9b }, replacement },
            { "two high surrogates", { 0xd83c, 0xd83c, 0xdf9b }, replacement + "\xF0\x9F\x8E\x9B" },
            { "a NUL unit", { 0x0000 }, replacement },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            // '@' sits between "x" and "y", so the expected attribute is always "x", then the
            // case's text, then "y".
            const auto data = utf16File ("<VELMOR name=\"x@y\"/>", c.units, bigEndian);
            ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
            // Reads through the store's XML reader directly, without a load, so only the decoding
            // is under test.
            const auto xml = Service::PresetFile::readXml (file);
            ASSERT_NE (xml, nullptr);
            const auto name = xml->getStringAttribute ("name");
            EXPECT_EQ (std::string (name.toRawUTF8()), "x" + c.expected + "y");
            EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (name.toRawUTF8(), (int) name.getNumBytesAsUTF8()));
        }

        // A last byte without its pair.
        auto cut = utf16File ("<VELMOR name=\"x\"/>", {}, bigEndian);
        // One byte after the last whole unit gives the file an odd length. The stray byte comes
        // after the root element, so the attribute is still plain "x" and the file still parses.
        cut.append ("\x20", 1);
        ASSERT_TRUE (file.replaceWithData (cut.getData(), cut.getSize()));
        const auto xml = Service::PresetFile::readXml (file);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("name"), "x");
    }
}

// A value that is no finite number never reaches a parameter, the host or
// the unit: the file is damaged, as one cut short is. It is told, nothing of
// it is taken (the live state stays as it was), and a save under its name
// keeps it aside.
TEST_F (PresetStore, ValuesThatAreNoNumbersMakeThePresetDamaged)
{
    struct Row
    {
        const char* id;
        const char* valueAttribute; // nullptr: no value attribute at all
    };
    // "1e999" overflows a double, "12abc" has trailing text, "" is empty and nullptr means no
    // attribute. IDs "10", "22" and the non-automatable "7" show that the rule holds for any
    // parameter.
    const Row rows[] {
        { "0", "nan" },  { "0", "inf" },  { "0", "-inf" }, { "0", "1e999" }, { "0", "banana" },
        { "0", "12abc" }, { "0", "" },    { "0", nullptr }, { "10", "NaN" },  { "22", "inf" },
        { "7", "nan" },
    };

    juce::StringArray told;
    // Keeps only titles, to show that each failed load reports exactly once.
    presets->onLoadError = [&told] (const juce::String& title, const juce::String&) { told.add (title); };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.id) + " = " + (row.valueAttribute != nullptr ? row.valueAttribute : "(none)"));
        setParameter ("0", 77.0f);
        setParameter ("1", 5.0f);
        const auto child = row.valueAttribute != nullptr ? param (row.id, row.valueAttribute)
                                                         : "  <PARAM id=\"" + juce::String (row.id) + "\"/>\n";
        // The valid PARAM for "1" comes before the bad one. A load that applied children one by
        // one would already have set "1" to 40, which the check below rules out.
        const auto bytes = presetText ("BALANCE=\"0.25\"", param ("1", "40") + child);
        writeBytes (presetFile ("Bad.fxb"), bytes);
        told.clear();
        const auto before = liveXml();

        EXPECT_FALSE (presets->loadPreset ("Bad"));

        EXPECT_EQ (liveXml(), before);
        EXPECT_FLOAT_EQ (parameter ("0"), 77.0f);
        EXPECT_FLOAT_EQ (parameter ("1"), 5.0f);
        // Exactly one report per load.
        EXPECT_EQ (told, juce::StringArray ("Preset could not be loaded"));

        // Saving under the damaged file's name moves the old bytes to a ".damaged" sibling before
        // writing the new preset.
        const auto saved = presets->savePreset ("Bad");
        ASSERT_TRUE (saved.result.wasOk());
        EXPECT_EQ (saved.keptAside, presetFile ("Bad.fxb.damaged"));
        EXPECT_EQ (readBytes (presetFile ("Bad.fxb.damaged")), bytes);
        // Removed so that the next row's kept-aside copy is again plain ".damaged", not the
        // numbered "-2" form a second copy would get.
        presetFile ("Bad.fxb.damaged").deleteFile();
    }

    // BALANCE goes to the unit too.
    live().setProperty (BALANCE, 0.5, nullptr);
    // The file carries only a valid PARAM and a bad BALANCE; the load still fails and the live
    // BALANCE stays 0.5.
    for (const char* balance : { "nan", "inf", "banana", "" })
    {
        SCOPED_TRACE (balance);
        writeBytes (presetFile ("Bal.fxb"), presetText ("BALANCE=\"" + juce::String (balance) + "\"", param ("1", "40")));
        EXPECT_FALSE (presets->loadPreset ("Bal"));
        EXPECT_DOUBLE_EQ ((double) live()[BALANCE], 0.5);
    }
    // The hook captures `told` by reference, and `told` goes away with this function while the
    // processor lives until TearDown.
    presets->onLoadError = nullptr;
}

// After a load DUAL_MONO follows the loaded Dual Mono parameter, whatever the
// file's own DUAL_MONO says, and is announced even when it did not change;
// the loaded BALANCE is announced (the processor sends it to the unit).
TEST_F (PresetStore, LoadAnnouncesDualMonoAndBalanceAndKeepsChannelTwo)
{
    struct Row
    {
        float liveDualMono;
        const char* fileDualMonoParameter;
        const char* fileDualMonoProperty;
        bool expected;
    };
    // Row one: the file's parameter says on while its property says off, and the parameter wins.
    // Row two: nothing changes, yet the value is announced. Row three: the parameter says off, the
    // property says on, and the result is off.
    const Row rows[] {
        { 0, "1", "0", true },
        { 1, "1", "1", true },
        { 1, "0", "1", false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String ("file 22 = ") + row.fileDualMonoParameter);
        setParameter ("22", row.liveDualMono);
        // Live parameter and property start out in agreement, so any difference afterwards comes
        // from the load.
        live().setProperty (DUAL_MONO, row.liveDualMono >= 0.5f, nullptr);
        setParameter ("0", 10.0f);
        setParameter ("15", 50.0f);
        writeBytes (presetFile ("Dual.fxb"),
                    presetText (juce::String ("BALANCE=\"1.5\" DUAL_MONO=\"") + row.fileDualMonoProperty + "\"",
                                param ("0", "30") + param ("15", "200") + param ("22", row.fileDualMonoParameter)));

        // Both listeners are attached only after the file is written, so they hear nothing but the
        // load.
        PropertyRecorder recorder;
        LoadingProbe probe (*presets);
        live().addListener (&recorder);
        processor->getValueTreeState().addParameterListener ("22", &probe);
        processor->getValueTreeState().addParameterListener ("15", &probe);

        presets->loadPreset ("Dual");

        // Removed before the stack objects go out of scope, so the state never calls into
        // destroyed listeners.
        live().removeListener (&recorder);
        processor->getValueTreeState().removeParameterListener ("22", &probe);
        processor->getValueTreeState().removeParameterListener ("15", &probe);

        EXPECT_TRUE (live()[DUAL_MONO].isBool());
        EXPECT_EQ ((bool) live()[DUAL_MONO], row.expected);
        const auto dualMonoNotes = recorder.valuesOf (DUAL_MONO);
        // At least one DUAL_MONO notification even in row two, where the value stays true.
        ASSERT_FALSE (dualMonoNotes.empty());
        EXPECT_EQ ((bool) dualMonoNotes.back(), row.expected);

        const auto balanceNotes = recorder.valuesOf (BALANCE);
        // BALANCE is announced exactly once, with the file's 1.5.
        ASSERT_EQ (balanceNotes.size(), 1u);
        EXPECT_DOUBLE_EQ ((double) balanceNotes.front(), 1.5);

        EXPECT_FLOAT_EQ (parameter ("15"), 200.0f) << "channel two comes from the file";
        EXPECT_FLOAT_EQ (parameter ("0"), 30.0f);
        ASSERT_FALSE (probe.sawLoading.empty());
        // Every parameter change made by the load happened while the store reported that it was
        // loading, and the flag is cleared afterwards.
        for (bool loading : probe.sawLoading)
            EXPECT_TRUE (loading);
        EXPECT_FALSE (presets->isLoadingPreset());
    }
}

TEST_F (PresetStore, NonFiniteBalanceIsNotTakenFromTheFile)
{
    live().setProperty (BALANCE, 0.5, nullptr);
    // The file has no PARAM children at all; only its BALANCE is under test.
    writeBytes (presetFile ("Bal.fxb"), presetText ("BALANCE=\"nan\"", ""));

    presets->loadPreset ("Bal");

    EXPECT_DOUBLE_EQ ((double) live()[BALANCE], 0.5);
}

//==============================================================================
TEST_F (PresetStore, PresetNameChangesOnlyWhenTheFileIsWritten)
{
    presets->savePreset ("Before");
    ASSERT_EQ (presets->getCurrentPresetName(), "Before");

    // A plain file named "blocked" means "blocked/x" would need a folder where a file stands.
    writeBytes (presetFile ("blocked"), "a file where a folder would be needed");
    // A folder named "dir.fxb" takes the place of the file that saving "dir" would write.
    presetFile ("dir.fxb").createDirectory();

    for (const auto* name : { "blocked/x", "dir" })
    {
        SCOPED_TRACE (name);
        // Both saves fail, so neither the current name nor PRESET_NAME may change from "Before".
        presets->savePreset (name);
        EXPECT_EQ (presets->getCurrentPresetName(), "Before");
        EXPECT_EQ (live()[PRESET_NAME].toString(), "Before");
    }
    // The obstacles themselves are left exactly as they were.
    EXPECT_TRUE (presetFile ("dir.fxb").isDirectory());
    EXPECT_EQ (readBytes (presetFile ("blocked")), "a file where a folder would be needed");
}

TEST_F (PresetStore, ChangeOfUnitClearsThePresetNameButALoadWhileConnectedDoesNot)
{
    setConnection ("10.0.0.5", "SN", 5000);
    presets->savePreset ("Mine");
    // A load while connected to the same unit keeps the name.
    presets->loadPreset ("Mine");
    EXPECT_EQ (presets->getCurrentPresetName(), "Mine");

    // An entry of the device list changing its address is no change of unit.
    live().getChildWithName (DEVICE_IP_LIST).getChild (0).setProperty (DEVICE_IP, "10.0.0.99", nullptr);
    EXPECT_EQ (live()[DEVICE_IP].toString(), "10.0.0.5");
    EXPECT_EQ (presets->getCurrentPresetName(), "Mine");

    // Changing the root's DEVICE_IP counts as a change of unit, and it clears the name both in the
    // store and in the tree.
    live().setProperty (DEVICE_IP, "10.0.0.6", nullptr);
    EXPECT_EQ (presets->getCurrentPresetName(), "");
    EXPECT_EQ (live()[PRESET_NAME].toString(), "");
}

// What a replaced tree must keep working. The device link's own objects (the
// broadcaster, the receiver, the HTTP client) are checked with them.
TEST_F (PresetStore, HandlesOnTheStateFollowTheReplacedTree)
{
    presets->savePreset ("First");
    PropertyRecorder recorder;
    // Attached before the load. The notifications after it show whether the replaced state still
    // reaches listeners on live().
    live().addListener (&recorder);

    presets->loadPreset ("First");
    recorder.changes.clear();

    live().setProperty (DEVICE_PORT, 1234, nullptr);
    EXPECT_EQ ((int) QrvTest::internalsOf (*processor).devicePortValue().getValue(), 1234);
    // Exactly one DEVICE_PORT notification: the listener follows the state after the load and is
    // not called twice.
    EXPECT_EQ (recorder.valuesOf (DEVICE_PORT).size(), 1u);

    presets->savePreset ("Second");
    EXPECT_EQ (live()[PRESET_NAME].toString(), "Second");

    live().setProperty (DEVICE_IP, "10.0.0.8", nullptr);
    // After the load and a save, a change of unit still clears PRESET_NAME, so the store still
    // watches the current tree.
    EXPECT_EQ (live()[PRESET_NAME].toString(), "");
    live().removeListener (&recorder);
}

//==============================================================================
TEST_F (PresetStore, MigrationHookConvertsAForeignFileAndSavesAMigratedCopy)
{
    setConnection ("10.0.0.5", "SN", 5000);
    // A file whose root is not the store's own tag, which only the migration hook can turn into a
    // preset.
    const auto original = "<OLDVLM gain=\"100\"/>";
    writeBytes (presetFile ("Banks/Old.fxb"), original);

    int calls = 0;
    // The hook gets the file and the current live tree, and returns a converted tree. Its
    // DEVICE_IP is runtime state and must not reach the live state or the copy.
    presets->onMigratePreset = [&] (const juce::File& file, juce::ValueTree current) {
        ++calls;
        EXPECT_EQ (file, presetFile ("Banks/Old.fxb"));
        EXPECT_TRUE (current.hasType ("VELMOR"));
        const auto old = juce::parseXML (readBytes (file));
        juce::ValueTree migrated ("VELMOR");
        migrated.setProperty (DEVICE_IP, "9.9.9.9", nullptr);
        migrated.setProperty (BALANCE, 0.5, nullptr);
        juce::ValueTree gain (PARAM);
        gain.setProperty (PARAM_ID, "0", nullptr);
        gain.setProperty (PARAM_VALUE, old->getDoubleAttribute ("gain"), nullptr);
        migrated.appendChild (gain, nullptr);
        return migrated;
    };
    bool reported = false;
    presets->onLoadError = [&] (const juce::String&, const juce::String&) { reported = true; };

    presets->loadPreset ("Banks/Old");

    EXPECT_EQ (calls, 1);
    EXPECT_FALSE (reported);
    EXPECT_FLOAT_EQ (parameter ("0"), 100.0f);
    EXPECT_EQ (live()[DEVICE_IP].toString(), "10.0.0.5");
    EXPECT_EQ (presets->getCurrentPresetName(), "Banks/Old");
    // The foreign file is left byte for byte.
    EXPECT_EQ (readBytes (presetFile ("Banks/Old.fxb")), original);

    // The converted preset is saved beside the original as "<name> (migrated)", without runtime
    // properties, and both are listed.
    const auto copy = juce::parseXML (readBytes (presetFile ("Banks/Old (migrated).fxb")));
    ASSERT_NE (copy, nullptr);
    EXPECT_TRUE (copy->hasTagName ("VELMOR"));
    EXPECT_EQ (copy->getStringAttribute ("presetName"), "Banks/Old (migrated)");
    EXPECT_FALSE (copy->hasAttribute ("DEVICE_IP"));
    EXPECT_DOUBLE_EQ (copy->getChildByAttribute ("id", "0")->getDoubleAttribute ("value"), 100.0);
    EXPECT_EQ (presets->getAllPresets(), juce::StringArray ({ "Banks/Old", "Banks/Old (migrated)" }));
}

TEST_F (PresetStore, HooksHearOfFilesThatAreThereButUnusable)
{
    struct Row
    {
        const char* name;
        bool reported;
    };
    writeBytes (presetFile ("NotXml.fxb"), "just words");
    writeBytes (presetFile ("Foreign.fxb"), "<OTHER PORT=\"5\"/>");
    presetFile ("Folder.fxb").createDirectory();
    // A valid preset one level above the presets folder, so "../Outside" would load something if
    // paths could leave the folder.
    writeBytes (home.folder.getChildFile ("Documents/Quorvane/Velmora/Outside.fxb"), presetText ("", param ("0", "9")));
    // Only files that exist but don't read as presets are reported, and only those reach the
    // migration hook. A missing file, a folder and a path outside the folder get neither.
    const Row rows[] {
        { "NotXml", true }, { "Foreign", true }, { "Missing", false }, { "Folder", false }, { "../Outside", false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        std::vector<std::pair<juce::String, juce::String>> reports;
        int migrations = 0;
        presets->onLoadError = [&] (const juce::String& title, const juce::String& message) {
            reports.emplace_back (title, message);
        };
        presets->onMigratePreset = [&] (const juce::File&, juce::ValueTree) {
            ++migrations;
            // An invalid tree from the hook means no conversion; the load still fails and is
            // reported.
            return juce::ValueTree();
        };
        const auto before = liveXml();

        presets->loadPreset (row.name);

        EXPECT_EQ (liveXml(), before);
        EXPECT_EQ (migrations, row.reported ? 1 : 0);
        ASSERT_EQ (reports.size(), row.reported ? 1u : 0u);
        if (row.reported)
        {
            EXPECT_EQ (reports[0].first, "Preset could not be loaded");
            EXPECT_EQ (reports[0].second, "\"" + juce::String (row.name)
                                              + "\" could not be loaded. The file may be corrupted or saved by an "
                                                "incompatible version of the plugin.");
        }
    }
    // A hook that converts nothing leaves no migrated copy.
    EXPECT_FALSE (presetFile ("NotXml (migrated).fxb").exists());
}

//==============================================================================
TEST_F (PresetStore, NamesThatWouldLeaveTheFolderAreRefused)
{
    const auto outside = home.folder.getChildFile ("Documents/Quorvane/Velmora/escape.fxb");
    writeBytes (outside, presetText ("", param ("0", "99")));
    const auto absolute = home.folder.getChildFile ("abs.fxb");
    writeBytes (absolute, presetText ("", param ("0", "99")));

    // Empty names, parent steps, "." and "..", doubled or trailing separators, an absolute path,
    // "~" forms and backslash forms.
    const juce::String names[] {
        "",  "../escape", "a/../../escape", "..", ".", "a/..", "a//b", "a/", "/", absolute.getFullPathName().dropLastCharacters (4),
        "~/abs", "~", "..\\escape", "a\\..\\..\\escape",
    };

    // Counts every file and folder under HOME, recursively, so a save that wrote anywhere at all
    // would change the count.
    const auto filesBefore = home.folder.findChildFiles (juce::File::findFilesAndDirectories, true).size();
    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        // getPresetFile returns a default File for every refused name.
        EXPECT_EQ (presets->getPresetFile (name), juce::File());

        const auto before = liveXml();
        presets->loadPreset (name);
        EXPECT_EQ (liveXml(), before);

        presets->savePreset (name);
        EXPECT_EQ (home.folder.findChildFiles (juce::File::findFilesAndDirectories, true).size(), filesBefore);
    }
    // No refused save changed the current name.
    EXPECT_EQ (presets->getCurrentPresetName(), "");
}

TEST_F (PresetStore, NamesWithSlashesMakeSubFolders)
{
    setParameter ("0", 33.0f);
    presets->savePreset ("Vocals/Lead");
    // A backslash separates folders just as "/" does, so this lands in "Drums/Kick.fxb".
    presets->savePreset ("Drums\\Kick");

    EXPECT_TRUE (presetFile ("Vocals/Lead.fxb").existsAsFile());
    EXPECT_TRUE (presetFile ("Drums/Kick.fxb").existsAsFile());
    EXPECT_EQ (presets->getAllPresets(), juce::StringArray ({ "Drums/Kick", "Vocals/Lead" }));

    setParameter ("0", 0.0f);
    presets->loadPreset ("Vocals/Lead");
    EXPECT_FLOAT_EQ (parameter ("0"), 33.0f);
    EXPECT_EQ (presets->getCurrentPresetName(), "Vocals/Lead");
}

// Names that saved before saves went through a temporary file still save,
// up to the file system's limit of 255 bytes with ".fxb"; one byte more
// fails with the system's reason and leaves the folder as it was.
TEST_F (PresetStore, NamesUpToTheFileSystemsLimitSaveListAndLoad)
{
    const auto repeated = [] (const char* utf8, int times) {
        return juce::String::repeatedString (juce::String::fromUTF8 (utf8), times);
    };
    const juce::String names[] {
        // 226 bytes plus ".fxb" make 230, and 230 + 25 = 255 is the most a temporary name may take
        // whole. The "b" row, at 231 bytes, needs the short form.
        repeated ("a", 226), // the longest whose temporary name needs no shortening
        repeated ("b", 227),
        repeated ("c", 242),
        repeated ("d", 251),
        repeated ("\xc3\xa9", 125) + "e",
        repeated ("\xf0\x9f\x8e\x9b", 62) + "fgh",
        "Folder/" + repeated ("g", 251),
    };
    // A different value per name, so each load shows it read its own file.
    float value = 1.0f;
    for (const auto& name : names)
    {
        SCOPED_TRACE (name.length());
        setParameter ("0", value);
        const auto saved = presets->savePreset (name);
        ASSERT_TRUE (saved.result.wasOk()) << saved.result.getErrorMessage();
        EXPECT_EQ (presets->getCurrentPresetName(), name);

        setParameter ("0", 0.0f);
        EXPECT_TRUE (presets->loadPreset (name));
        EXPECT_FLOAT_EQ (parameter ("0"), value);
        value += 1.0f;
    }
    EXPECT_EQ (presets->getAllPresets().size(), (int) std::size (names));

    const auto before = presets->getAllPresets();
    // 252 bytes plus ".fxb" make 256, one byte past the limit.
    const auto tooLong = presets->savePreset (repeated ("z", 252));
    EXPECT_TRUE (tooLong.result.failed());
    EXPECT_TRUE (tooLong.result.getErrorMessage().startsWith ("\"" + repeated ("z", 252) + "\" could not be saved: "))
        << tooLong.result.getErrorMessage();
    EXPECT_EQ (presets->getAllPresets(), before);
    // The preset under "Folder/" is not in the top folder, which holds one file fewer than there
    // are names, with no temporary file left over.
    EXPECT_EQ (presets->presetsDirectory.getNumberOfChildFiles (juce::File::findFiles), (int) std::size (names) - 1);
}

// Every preset file is listed, whatever its name holds: shown as valid text
// (a byte or unit that doesn't read is U+FFFD), loaded from its own file,
// never looked up again by the name shown. Alike names stay apart. A listed
// file that has gone by the time it is chosen is told.
TEST_F (PresetStore, EveryPresetFileIsListedAsTextAndLoadsFromItsOwnFile)
{
    QrvTest::NamedFiles named;
    struct Placed
    {
        QRV::Platform::NativePath file;
        juce::String shown;
        float value;
    };
    std::vector<Placed> placed;
    // For each named file: its native path, the name the list should show, and a distinct value
    // (4, 8, 12, ...) so each load proves which file it read.
    const auto& rows = QrvTest::presetFileNames();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto value = (float) (i + 1) * 4.0f;
        const auto text = presetText ("", param ("0", juce::String (value)));
        std::string why;
        // A name the file system here refuses is reported and skipped, so the test runs on every
        // system with the names it takes.
        const auto file = named.write (presets->presetsDirectory, rows[i].path,
                                       juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), why);
        if (file.has_value())
            placed.push_back ({ *file, rows[i].shown, value });
        else
            std::cout << "[ not here ] " << rows[i].description << ": " << why << std::endl;
    }
    ASSERT_FALSE (placed.empty());

    const auto listed = presets->listPresets();
    juce::StringArray shown, expected;
    for (const auto& preset : listed)
    {
        shown.add (preset.name);
        // Every shown name must be valid UTF-8, whatever bytes or units the file's own name holds.
        EXPECT_TRUE (QRV::Utf8Text::isValid (preset.name.toRawUTF8(), preset.name.getNumBytesAsUTF8())) << preset.name;
    }
    for (const auto& each : placed)
        expected.add (each.shown);
    Service::NaturalOrder::sort (expected);
    // The listing must come back in natural order, matching the shown names sorted the same way.
    EXPECT_EQ (shown, expected);
    EXPECT_EQ (presets->getAllPresets(), expected);

    std::vector<std::pair<juce::String, juce::String>> reports;
    presets->onLoadError = [&] (const juce::String& title, const juce::String& message) {
        reports.emplace_back (title, message);
    };
    for (const auto& each : placed)
    {
        SCOPED_TRACE (each.shown);
        // Found by file, not by name: alike names stay separate entries.
        const auto it = std::find_if (listed.begin(), listed.end(),
                                      [&] (const auto& preset) { return preset.file == each.file; });
        ASSERT_NE (it, listed.end()) << "not listed";
        EXPECT_EQ (it->name, each.shown);

        setParameter ("0", 0.0f);
        // Loads the listed entry itself, so the store reads that entry's file and never looks it
        // up again by its shown name.
        EXPECT_TRUE (presets->loadPreset (*it));
        EXPECT_FLOAT_EQ (parameter ("0"), each.value);
        EXPECT_EQ (presets->getCurrentPresetName(), each.shown);
        EXPECT_TRUE (presets->getCurrentPresetFile() == each.file);
        // The index of the current preset in the listing is where this entry sits.
        EXPECT_EQ (presets->indexOfCurrentPreset (listed), (int) (it - listed.begin()));
    }
    EXPECT_TRUE (reports.empty());

    // Gone between the listing and the choice.
    const auto& gone = listed.front();
    // The file is removed after the listing, so the entry now names a file that is gone.
    ASSERT_TRUE (QRV::Platform::RegularFile::remove (gone.file));
    const auto before = liveXml();
    EXPECT_FALSE (presets->loadPreset (gone));
    EXPECT_EQ (liveXml(), before);
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0].first, "Preset could not be loaded");
    EXPECT_EQ (reports[0].second,
               gone.name.quoted() + " could not be loaded: its file is no longer in the presets folder.");
}

TEST_F (PresetStore, ListHoldsPresetFilesInNaturalOrder)
{
    EXPECT_TRUE (presets->getAllPresets().isEmpty());

    // "a/b" sorts first and case doesn't separate "B" from the rest. Numbers go by value, so "take
    // 10" comes last. Equal values go by exact text: "Take 02" before "Take 2" before "take 2".
    for (const auto* name : { "take 10", "Take 2", "Take 1", "B", "a/b", "take 2", "Take 02" })
        presets->savePreset (name);
    writeBytes (presetFile ("notes.txt"), "not a preset");
    // An upper-case ".FXB" extension, like the text file and the folder, is not listed.
    writeBytes (presetFile ("Upper.FXB"), presetText ("", ""));
    presetFile ("Folder.fxb").createDirectory();

    EXPECT_EQ (presets->getAllPresets(),
               juce::StringArray ({ "a/b", "B", "Take 1", "Take 02", "Take 2", "take 2", "take 10" }));

    // With the whole folder gone the list is empty rather than an error.
    presets->presetsDirectory.deleteRecursively();
    EXPECT_TRUE (presets->getAllPresets().isEmpty());
}

//==============================================================================
TEST (PresetNaturalOrder, ComparesDigitRunsByValueAndLettersWithoutCase)
{
    struct Row
    {
        const char* a;
        const char* b;
        int sign;
    };
    // The 20-digit and 21-digit runs are larger than 64-bit integers can hold, yet they must still
    // compare by value.
    const Row rows[] {
        { "Take 2", "take 10", -1 },
        { "x9", "x10", -1 },
        { "x010", "x9", 1 },
        { "v1.9", "v1.10", -1 },
        { "n99999999999999999999", "n100000000000000000000", -1 },
        { "007", "7", -1 },     // equal value: the exact text decides
        { "Take 2", "take 2", -1 },
        { "a", "A", 1 },
        { "a b", "a-b", -1 },
        { "10", "a", -1 },
        { "!", "1", -1 },
        { "", "a", -1 },
        { "abc", "abc", 0 },
        { "Lead/2", "Lead/10", -1 },
    };

    for (const auto& row : rows)
    {
        const juce::String a (row.a), b (row.b);
        SCOPED_TRACE (a + " | " + b);
        // compare may return any magnitude, so its sign is clamped to -1..1. Swapping the
        // arguments must flip the sign.
        EXPECT_EQ (juce::jlimit (-1, 1, Service::NaturalOrder::compare (a, b)), row.sign);
        EXPECT_EQ (juce::jlimit (-1, 1, Service::NaturalOrder::compare (b, a)), -row.sign);
    }
}

TEST (PresetNaturalOrder, SortDoesNotDependOnTheOrderNamesArriveIn)
{
    const juce::StringArray expected ({ "A1", "a1", "a01b", "A2", "a2", "a10", "B", "b", "c" });
    auto names = expected;
    juce::Random random (7);

    for (int round = 0; round < 20; ++round)
    {
        // A shuffle with a fixed seed, so every run tries the same 20 orders.
        for (int i = names.size(); --i > 0;)
            names.getReference (i).swapWith (names.getReference (random.nextInt (i + 1)));
        Service::NaturalOrder::sort (names);
        EXPECT_EQ (names, expected);
    }
}

//==============================================================================
namespace
{
const juce::String validBody = param ("0", "111");

// Pads a valid preset with a trailing comment to exactly totalBytes. "<!--" and "-->" take 7
// bytes, so a 120-byte head and 1000 total give 873 spaces. A total under head + 7 would give a
// negative count.
juce::String paddedPreset (juce::int64 totalBytes)
{
    const auto head = presetText ("", validBody);
    const auto padding = (int) (totalBytes - (juce::int64) head.getNumBytesAsUTF8() - 7);
    return head + "<!--" + juce::String::repeatedString (" ", padding) + "-->";
}

// A preset whose only value comes from an entity that the DTD file next to it defines.
void makeDtdPreset (const juce::File& folder)
{
    // The entity gives "222" only to a parser that reads this file.
    writeBytes (folder.getChildFile ("entities.dtd"), "<!ENTITY value \"222\">\n");
    // The preset names the DTD file in its DOCTYPE and takes its only value from that file's
    // entity.
    writeBytes (folder.getChildFile ("Dtd.fxb"), "<?xml version=\"1.0\"?>\n<!DOCTYPE VELMOR SYSTEM \"entities.dtd\">\n"
                                                "<VELMOR><PARAM id=\"0\" value=\"&value;\"/></VELMOR>\n");
}

// While alive, hands `feed` to anything that opens the pipe for reading. A
// reader that opened it gets a valid preset, one that blocked in open() is
// released; either shows as a changed state instead of a hang.
class PipeWatch
{
public:
    // The writer thread starts while the object is being constructed. `readerSeen` and `done` are
    // declared before `writer`, so both exist before the thread can touch them.
    PipeWatch (const juce::File& pipe, const juce::String& feed)
        : writer ([this, path = pipe.getFullPathName().toStdString(), text = feed.toStdString()] {
              if (QrvTest::feedFifoReader (path, text, done, 30000))
                  readerSeen = true;
          })
    {
    }

    // Setting `done` lets the feeding thread stop waiting for a reader, and the join keeps the
    // thread from outliving the flags it uses.
    ~PipeWatch()
    {
        done = true;
        writer.join();
    }

    std::atomic<bool> readerSeen { false };

private:
    std::atomic<bool> done { false };
    std::thread writer;
};

struct HostileFile
{
    const char* description;
    const char* name;
    bool listed; // a regular file with the extension is listed, whatever it holds
    bool isPipe;
    // Makes the file, folder, pipe or link inside the presets folder it is given.
    std::function<void (const juce::File& folder)> make;
};

// Each row is a file the load must refuse without changing the live state. The "listed" column
// says whether the scan still shows it.
const HostileFile hostileFiles[] {
    { "not XML", "Words", true, false,
      [] (const juce::File& f) { writeBytes (f.getChildFile ("Words.fxb"), "just some words"); } },
    { "binary", "Binary", true, false,
      [] (const juce::File& f) {
          // Bytes that are not text, including a zero and 0xff.
          const char bytes[] { '\x00', '\xff', '<', '\x01', 'V' };
          f.getChildFile ("Binary.fxb").replaceWithData (bytes, sizeof (bytes));
      } },
    { "empty", "Empty", true, false, [] (const juce::File& f) { f.getChildFile ("Empty.fxb").create(); } },
    { "foreign root", "Foreign", true, false,
      [] (const juce::File& f) { writeBytes (f.getChildFile ("Foreign.fxb"), "<OTHER>" + validBody + "</OTHER>"); } },
    { "folder named x.fxb", "x", false, false, [] (const juce::File& f) { f.getChildFile ("x.fxb").createDirectory(); } },
    { "missing", "Missing", false, false, [] (const juce::File&) {} },
    { "one byte over the size cap", "Big", true, false,
      [] (const juce::File& f) { writeBytes (f.getChildFile ("Big.fxb"), paddedPreset (Service::PresetFile::maxBytes + 1)); } },
    { "DTD naming a local file", "Dtd", true, false, makeDtdPreset },
    { "internal entities", "Entities", true, false,
      [] (const juce::File& f) {
          writeBytes (f.getChildFile ("Entities.fxb"), "<?xml version=\"1.0\"?>\n<!DOCTYPE VELMOR [<!ENTITY v \"222\">]>\n"
                                                       "<VELMOR><PARAM id=\"0\" value=\"&v;\"/></VELMOR>\n");
      } },
    { "nesting deeper than the stack allows", "Deep", true, false,
      [] (const juce::File& f) {
          // 100000 nested elements, far past the markup cap.
          writeBytes (f.getChildFile ("Deep.fxb"), presetText ("", validBody + juce::String::repeatedString ("<a>", 100000)
                                                                       + juce::String::repeatedString ("</a>", 100000)));
      } },
    { "FIFO", "Pipe", false, true,
      // Where the file system has no FIFOs (Windows) the row is the missing file's.
      [] (const juce::File& f) { ASSERT_TRUE (QrvTest::makeFifo (f.getChildFile ("Pipe.fxb")) || ! QrvTest::hasFifos()); } },
    { "symbolic link loop", "Loop", false, false,
      [] (const juce::File& f) {
          ASSERT_TRUE (QrvTest::makeSymbolicLink ("Loop.fxb", f.getChildFile ("Loop.fxb")));
      } },
};
} // namespace

TEST_F (PresetStore, HostileFilesLeaveTheLiveStateAlone)
{
    setParameter ("0", 5.0f);
    // Sets the current name, so the end of the test can show that no failed load touched it.
    presets->savePreset ("Known");

    for (const auto& hostile : hostileFiles)
    {
        SCOPED_TRACE (hostile.description);
        hostile.make (presets->presetsDirectory);
        const auto before = liveXml();

        {
            std::unique_ptr<PipeWatch> watch;
            // Only the pipe row gets a watcher. The FIFO and its watcher both exist before the
            // load, so a load that opened the pipe would get a valid preset instead of a hang.
            if (hostile.isPipe)
                watch = std::make_unique<PipeWatch> (presetFile (juce::String (hostile.name) + ".fxb"),
                                                     presetText ("", validBody));

            EXPECT_FALSE (presets->loadPreset (hostile.name));

            if (watch != nullptr)
            {
                // No reader ever opened the pipe, so the load refused it without opening it.
                EXPECT_FALSE (watch->readerSeen) << "the pipe was opened";
            }
        }

        EXPECT_EQ (liveXml(), before);
        // Listing follows the row's "listed" column: a regular file with the extension is listed
        // whatever it holds.
        EXPECT_EQ (presets->getAllPresets().contains (hostile.name), hostile.listed);
    }
    EXPECT_EQ (presets->getCurrentPresetName(), "Known");
    EXPECT_FLOAT_EQ (parameter ("0"), 5.0f);
}

// The size cap must not cost a real file its load: the limit itself is fine.
TEST_F (PresetStore, FileAtTheSizeCapLoads)
{
    // Exactly maxBytes, which the size assertion after it confirms.
    writeBytes (presetFile ("AtCap.fxb"), paddedPreset (Service::PresetFile::maxBytes));
    ASSERT_EQ (presetFile ("AtCap.fxb").getSize(), Service::PresetFile::maxBytes);

    presets->loadPreset ("AtCap");

    EXPECT_FLOAT_EQ (parameter ("0"), 111.0f);
}

// The markup cap bounds the parser's recursion; a file just within it must
// still be safe to parse, load and copy.
TEST_F (PresetStore, NestingWithinTheMarkupCapLoads)
{
    // Each level of nesting costs two markup items. Integer division rounds down, so an odd
    // remainder keeps the file within the cap.
    const int depth = (Service::PresetFile::maxMarkupCount - 8) / 2; // an opening and a closing tag each
    writeBytes (presetFile ("Nested.fxb"), presetText ("", validBody + juce::String::repeatedString ("<a>", depth)
                                                               + juce::String::repeatedString ("</a>", depth)));
    presets->loadPreset ("Nested");

    EXPECT_FLOAT_EQ (parameter ("0"), 111.0f);
    // The nested element reached the live tree, and the whole state still turns into XML text.
    EXPECT_TRUE (live().getChildWithName ("a").isValid());
    EXPECT_TRUE (liveXml().isNotEmpty());
}

// JUCE's file-based parse would take the entity from the DTD file next to the
// preset; the store's reading must not.
TEST_F (PresetStore, DtdFileNamedByAPresetIsNotRead)
{
    makeDtdPreset (presets->presetsDirectory);
    const auto file = presetFile ("Dtd.fxb");

    // Parsing through JUCE's XmlDocument from the file resolves the DTD next to it, which proves
    // the fixture really carries the value.
    const auto viaFile = juce::XmlDocument (file).getDocumentElement();
    ASSERT_NE (viaFile, nullptr);
    ASSERT_EQ (viaFile->getChildByName ("PARAM")->getStringAttribute ("value"), "222") << "the fixture is potent";

    presets->loadPreset ("Dtd");

    // The parameter stays at 0, and the reader refuses the file outright instead of reading it
    // without the entity.
    EXPECT_FLOAT_EQ (parameter ("0"), 0.0f);
    EXPECT_EQ (Service::PresetFile::readXml (file), nullptr);
}

// One link back up the tree: a scan that followed it would list every preset
// again at each level until the system's link limit stopped it.
TEST_F (PresetStore, ScanEndsAtSymbolicLinkLoopsAndListsEachPresetOnce)
{
    presets->savePreset ("a");
    presets->savePreset ("sub/b");
    const auto folder = presets->presetsDirectory;
    // "sub/up" points back to the presets folder and "self.fxb" points to itself.
    ASSERT_TRUE (QrvTest::makeSymbolicLink ("..", folder.getChildFile ("sub/up")));
    ASSERT_TRUE (QrvTest::makeSymbolicLink ("self.fxb", folder.getChildFile ("self.fxb")));

    EXPECT_EQ (presets->getAllPresets(), juce::StringArray ({ "a", "sub/b" }));
}

// Links to folders are not followed, wherever they point.
TEST_F (PresetStore, ScanDoesNotEnterLinkedFolders)
{
    presets->savePreset ("a");
    const auto other = home.folder.getChildFile ("Elsewhere");
    writeBytes (other.getChildFile ("Far.fxb"), presetText ("", ""));
    const auto folder = presets->presetsDirectory;
    // One link to a folder outside the presets folder, and one named like a preset that points to
    // a folder. Neither may be listed or entered.
    ASSERT_TRUE (QrvTest::makeSymbolicLink (other.getFullPathName(), folder.getChildFile ("linked")));
    ASSERT_TRUE (QrvTest::makeSymbolicLink (folder.getFullPathName(), folder.getChildFile ("root.fxb")));

    EXPECT_EQ (presets->getAllPresets(), juce::StringArray ({ "a" }));
}

// A link to a preset file is a preset like any other.
TEST_F (PresetStore, LinkToAPresetFileIsListedAndLoads)
{
    setParameter ("0", 44.0f);
    presets->savePreset ("Real");
    setParameter ("0", 0.0f);
    // A relative link beside its target. It is listed under its own name and loads the target's
    // values.
    ASSERT_TRUE (QrvTest::makeSymbolicLink ("Real.fxb", presetFile ("Alias.fxb")));

    EXPECT_EQ (presets->getAllPresets(), juce::StringArray ({ "Alias", "Real" }));
    presets->loadPreset ("Alias");
    EXPECT_FLOAT_EQ (parameter ("0"), 44.0f);
}

//==============================================================================
// Saves that fail, and old files that can't be read as presets.
namespace
{
// Every file below `folder` with its bytes, to show that nothing changed.
juce::StringArray filesBelow (const juce::File& folder)
{
    // Every file and folder under `folder`, recursively, with each file's bytes and a trailing "/"
    // for folders. Sorting makes the result independent of the order the directory is read in.
    juce::StringArray files;
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        files.add (file.getRelativePathFrom (folder) + (file.isDirectory() ? "/" : " = " + readBytes (file)));
    files.sort (false);
    return files;
}

juce::String savedFailure (const juce::String& name, const juce::String& reason)
{
    // The full message for a failed save: the quoted name, the reason and a closing period.
    return "\"" + name + "\" could not be saved: " + reason + ".";
}

// Characters from 1 to 250 with a fixed seed: never a zero, so the text is not cut short. Those
// above 127 become two bytes of UTF-8 once written.
juce::String randomBytes (int count, int seed)
{
    juce::Random random (seed);
    juce::String bytes;
    for (int i = 0; i < count; ++i)
        bytes += juce::String::charToString ((juce::juce_wchar) (1 + random.nextInt (250)));
    return bytes;
}
} // namespace

TEST (PresetSave, FailureSaysWhyInPlainWordsAndChangesNothing)
{
    struct Row
    {
        const char* description;
        const char* name;
        // Spoils the folder; gives the reason the save must give.
        std::function<juce::String (const juce::File& presets, const juce::File& documents)> spoil;
    };
    // Each row spoils one part of the path and returns the reason the save must give.
    const Row rows[] {
        { "presets folder is a plain file", "Lead",
          [] (const juce::File& presets, const juce::File&) {
              presets.deleteRecursively();
              writeBytes (presets, "not a folder");
              return "the presets folder " + presets.getFullPathName() + " is a file, not a folder";
          } },
        { "a folder above it is a plain file, so it can't be made", "Lead",
          [] (const juce::File&, const juce::File& documents) {
              // The folder two levels above the presets folder, replaced with a plain file, so the
              // presets folder can't be made.
              const auto company = documents.getChildFile ("Quorvane");
              company.deleteRecursively();
              writeBytes (company, "not a folder");
              return company.getFullPathName() + " is a file, not a folder";
          } },
        { "the sub-folder's name is taken by a file", "Live/Lead",
          [] (const juce::File& presets, const juce::File&) {
              writeBytes (presets.getChildFile ("Live"), "not a folder");
              return presets.getChildFile ("Live").getFullPathName() + " is a file, not a folder";
          } },
        { "the preset's file name is taken by a folder", "Lead",
          [] (const juce::File& presets, const juce::File&) {
              presets.getChildFile ("Lead.fxb").createDirectory();
              return presets.getChildFile ("Lead.fxb").getFullPathName()
                     + " is a folder or a special file, not a preset file";
          } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.description);
        QrvTest::TemporaryHome home ("qrv-preset-home");
        PluginProcessor processor;
        auto& presets = processor.getPresetManager();
        // A successful save first makes the folders and sets the current name the failed save must
        // keep.
        ASSERT_TRUE (presets.savePreset ("Before").result.wasOk());
        // Three levels up from the presets folder is the documents folder.
        const auto documents = presets.presetsDirectory.getParentDirectory().getParentDirectory().getParentDirectory();
        const auto reason = row.spoil (presets.presetsDirectory, documents);
        // The snapshot is taken after the spoiling, so it shows that the failed save itself
        // changed nothing.
        const auto before = filesBelow (documents);

        const auto saved = presets.savePreset (row.name);

        EXPECT_TRUE (saved.result.failed());
        EXPECT_EQ (saved.result.getErrorMessage(), savedFailure (row.name, reason));
        // A failed save never keeps a copy aside.
        EXPECT_EQ (saved.keptAside, juce::File());
        EXPECT_EQ (filesBelow (documents), before);
        EXPECT_EQ (presets.getCurrentPresetName(), "Before");
    }
}

TEST_F (PresetStore, SaveWithoutAUsableNameSaysSo)
{
    const std::pair<const char*, const char*> rows[] {
        { "", "The preset needs a name." },
        { "a//b", "\"a//b\" can't be used as a preset name." },
    };
    for (const auto& [name, message] : rows)
    {
        const auto saved = presets->savePreset (name);
        EXPECT_TRUE (saved.result.failed()) << name;
        EXPECT_EQ (saved.result.getErrorMessage(), message);
    }
    EXPECT_TRUE (presets->getAllPresets().isEmpty());
}

// A write that stops part-way, as on a full disk: the old file stays whole,
// no half-written file or left-over copy appears, and the reason is the
// system's own.
TEST_F (PresetStore, WriteErrorSaysWhyAndKeepsTheOldFile)
{
    setParameter ("0", 10.0f);
    ASSERT_TRUE (presets->savePreset ("Lead").result.wasOk());
    // Cut short on purpose: saving over it would otherwise keep a ".damaged" copy.
    const juce::String damaged = "<VELMOR><PARAM id=\"0\" val";
    writeBytes (presetFile ("Cut.fxb"), damaged);
    const auto before = filesBelow (presets->presetsDirectory);
    setParameter ("0", 20.0f);

    for (const char* name : { "Lead", "Cut", "New" })
    {
        SCOPED_TRACE (name);
        Service::PresetManager::SaveResult saved { juce::Result::ok(), {} };
        {
            // 64 bytes is less than a whole preset, so every write stops part-way.
            const QrvTest::ScopedFileSizeLimit limit (64);
            if (! limit.isActive())
                GTEST_SKIP() << "no file size limit on this system to make a write fail";
            saved = presets->savePreset (name);
        }

        EXPECT_TRUE (saved.result.failed());
        // savedFailure ends with ".", and dropping it leaves the prefix ending at "(". The
        // system's reason follows, and the message then ends with ").".
        const auto prefix = savedFailure (name, presetFile (juce::String (name) + ".fxb").getFullPathName()
                                                    + " could not be written (")
                                .dropLastCharacters (1);
        EXPECT_TRUE (saved.result.getErrorMessage().startsWith (prefix)) << saved.result.getErrorMessage();
        EXPECT_TRUE (saved.result.getErrorMessage().endsWith (").")) << saved.result.getErrorMessage();
        // Even "Cut" gets no copy kept aside, since its save never finished.
        EXPECT_EQ (saved.keptAside, juce::File());
        EXPECT_EQ (filesBelow (presets->presetsDirectory), before);
        // The last good save's name stays current after every failed save.
        EXPECT_EQ (presets->getCurrentPresetName(), "Lead");
    }
}

// Root writes into any folder whatever its permission bits: there the case
// can't be made and is skipped (a plain file in place of the folder, above,
// is the case that holds for every user).
TEST_F (PresetStore, FolderThatIsNotWritableSaysSo)
{
    const auto folder = presets->presetsDirectory;
    const auto probe = folder.getChildFile ("probe");
    // Setting the bit is not enough: the test only goes on if a file really can't be made in the
    // folder.
    const bool bitsHold = folder.setReadOnly (true) && ! probe.create().wasOk();
    // Removes the probe file in case it was made after all.
    probe.deleteFile();
    if (! bitsHold)
    {
        folder.setReadOnly (false);
        GTEST_SKIP() << "this user can write into a read-only folder (root; Windows keeps no such bit on folders)";
    }

    const auto saved = presets->savePreset ("Lead");
    // Writable again before any check, so a failing check still leaves a folder that can be
    // cleaned up.
    folder.setReadOnly (false);

    EXPECT_TRUE (saved.result.failed());
    EXPECT_TRUE (saved.result.getErrorMessage().startsWith (
        savedFailure ("Lead", presetFile ("Lead.fxb").getFullPathName() + " could not be written (").dropLastCharacters (1)))
        << saved.result.getErrorMessage();
    EXPECT_FALSE (presetFile ("Lead.fxb").exists());
}

TEST_F (PresetStore, SaveOverAFileThatIsNoPresetKeepsItAside)
{
    setParameter ("0", 10.0f);
    ASSERT_TRUE (presets->savePreset ("Full").result.wasOk());
    const auto full = readBytes (presetFile ("Full.fxb"));

    struct Row
    {
        const char* name;
        juce::String bytes;
        bool keptAside;
    };
    // Each broken form of a file is kept aside before the save writes over it. A file that reads
    // whole as a preset is simply replaced.
    const Row rows[] {
        { "Truncated", full.substring (0, full.length() / 2), true },
        { "Random", randomBytes (300, 19), true },
        { "Empty", {}, true },
        { "Words", "just some words", true },
        { "Foreign", "<OTHER PORT=\"5\"/>", true },
        { "Readable", full, false },
    };

    setParameter ("0", 77.0f);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto file = presetFile (juce::String (row.name) + ".fxb");
        // An empty row needs create(): writeBytes would hand replaceWithData zero bytes.
        if (row.bytes.isEmpty())
            ASSERT_TRUE (file.create().wasOk());
        else
            writeBytes (file, row.bytes);

        const auto saved = presets->savePreset (row.name);

        ASSERT_TRUE (saved.result.wasOk()) << saved.result.getErrorMessage();
        const auto aside = file.getSiblingFile (file.getFileName() + ".damaged");
        EXPECT_EQ (saved.keptAside, row.keptAside ? aside : juce::File());
        EXPECT_EQ (aside.existsAsFile(), row.keptAside);
        if (row.keptAside)
        {
            EXPECT_EQ (readBytes (aside), row.bytes);
        }
        setParameter ("0", 0.0f);
        // The new save itself loads, with the value 77 set before it.
        EXPECT_TRUE (presets->loadPreset (row.name));
        EXPECT_FLOAT_EQ (parameter ("0"), 77.0f);
        setParameter ("0", 77.0f);
    }

    // The copies are never presets themselves.
    EXPECT_EQ (presets->getAllPresets(),
               juce::StringArray ({ "Empty", "Foreign", "Full", "Random", "Readable", "Truncated", "Words" }));
}

TEST_F (PresetStore, EachDamagedFileGetsACopyOfItsOwn)
{
    const auto file = presetFile ("Lead.fxb");
    for (const char* bytes : { "first damage", "second damage", "third damage" })
    {
        writeBytes (file, bytes);
        ASSERT_TRUE (presets->savePreset ("Lead").result.wasOk());
    }

    // Each new damage gets the next free name, ".damaged", then "-2", then "-3", so no earlier
    // copy is overwritten.
    EXPECT_EQ (readBytes (file.getSiblingFile ("Lead.fxb.damaged")), "first damage");
    EXPECT_EQ (readBytes (file.getSiblingFile ("Lead.fxb.damaged-2")), "second damage");
    EXPECT_EQ (readBytes (file.getSiblingFile ("Lead.fxb.damaged-3")), "third damage");
    EXPECT_TRUE (presets->loadPreset ("Lead"));
    EXPECT_EQ (presets->getAllPresets(), juce::StringArray ({ "Lead" }));
}

//==============================================================================
// A save cut off part-way (the process killed, as by a crash or a power cut)
// leaves the old preset whole and nothing the list takes for a preset.
TEST_F (PresetStore, SaveKilledPartWayLeavesTheOldPresetAndNothingListed)
{
    setParameter ("0", 10.0f);
    ASSERT_TRUE (presets->savePreset ("Lead").result.wasOk());
    const auto good = readBytes (presetFile ("Lead.fxb"));
    setParameter ("0", 20.0f);

    // Each save runs in a process killed once the file reaches 64 bytes, so it never finishes.
    for (const char* name : { "Lead", "New" })
        if (! QrvTest::runKilledAtFileSize (64, [&] { presets->savePreset (name); }))
            GTEST_SKIP() << "no file size limit on this system to kill a save with";

    EXPECT_EQ (readBytes (presetFile ("Lead.fxb")), good);
    // Lead.fxb plus one temporary file left by each of the two killed saves.
    EXPECT_EQ (presets->presetsDirectory.getNumberOfChildFiles (juce::File::findFiles), 3); // two left over
    // The leftovers are not listed, and the old preset still loads with its first value.
    EXPECT_EQ (presets->getAllPresets(), juce::StringArray ("Lead"));
    EXPECT_TRUE (presets->loadPreset ("Lead"));
    EXPECT_FLOAT_EQ (parameter ("0"), 10.0f);
}

// What interrupted saves left in the folder: this version's temporary files
// (never listed; removed once they are old) and the "<name>_temp<hex>.fxb"
// of earlier versions (not listed when they don't read as a preset).
TEST_F (PresetStore, LeftoversOfInterruptedSavesAreNotListed)
{
    setParameter ("0", 10.0f);
    ASSERT_TRUE (presets->savePreset ("Lead").result.wasOk());
    const auto good = readBytes (presetFile ("Lead.fxb"));

    const auto young = presetFile (".Lead.fxb.1f2e3d4c.saving");
    const auto old = presetFile ("Live/.Drums.fxb.5a6b.saving");
    writeBytes (young, good.substring (0, 40));
    writeBytes (old, good.substring (0, 40));
    // Two hours old, past the hour after which the scan removes such a file.
    ASSERT_TRUE (old.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (2)));
    // Old-style leftovers, cut short or empty, are not listed but never deleted.
    writeBytes (presetFile ("Lead_temp3f9a1c.fxb"), good.substring (0, 40));
    writeBytes (presetFile ("Live/Drums_tempabc.fxb"), "");
    // Reads whole, so it is listed despite its "_temp" name.
    writeBytes (presetFile ("Keys_temp12.fxb"), good); // reads whole: a preset the user may have named so
    writeBytes (presetFile ("Bass_tempo.fxb"), good);

    // Listing runs the scan, which removes the old temporary file and keeps the young one.
    EXPECT_EQ (presets->getAllPresets(), juce::StringArray ({ "Bass_tempo", "Keys_temp12", "Lead" }));
    EXPECT_TRUE (young.existsAsFile()) << "may still be written by another instance";
    EXPECT_FALSE (old.exists());
    EXPECT_TRUE (presetFile ("Lead_temp3f9a1c.fxb").existsAsFile()) << "a file of the user's is never removed";
}

// The scan removes what cut-off preset saves left once it is an hour old,
// and nothing else: not a file of another shape, nor a folder of that shape,
// nor one too young, nor one whose name only reads so once a byte that
// doesn't read is U+FFFD.
TEST_F (PresetStore, ScanRemovesOnlyStaleTemporaryFilesOfPresetSaves)
{
    ASSERT_TRUE (presets->savePreset ("Lead").result.wasOk());
    const auto longName = juce::String::repeatedString ("a", 251) + ".fxb";
    // A 255-byte name needs the short form of the temporary name, with "~" before the extension.
    const auto shortForm = QRV::Platform::WholeFile::temporaryFor (presetFile (longName)).getFileName();
    ASSERT_TRUE (shortForm.contains ("~.fxb.")) << shortForm;

    struct Row
    {
        const char* description;
        juce::String path;
        bool removed;
    };
    // Only names of the form "." + a target name with ".fxb" + "." + lower-case hex + ".saving"
    // are removed. Sixteen digits are allowed ("00000000deadbeef"), seventeen are not.
    const Row rows[] {
        { "this version's", ".Lead.fxb.00000000deadbeef.saving", true },
        { "an earlier version's, fewer digits", ".Lead.fxb.1f2e3d4c.saving", true },
        { "in a sub-folder", "Live/.Drums.fxb.5a6b.saving", true },
        { "a long name's short form", shortForm, true },
        { "a name with dots", ".Mix.v2.fxb.1.saving", true },
        { "no name before the extension", "..fxb.1234.saving", false },
        { "another file's", ".Lead.txt.1234.saving", false },
        { "another spelling of the extension", ".Lead.FXB.1234.saving", false },
        { "no digits", ".Lead.fxb.saving", false },
        { "not hex", ".Lead.fxb.xyz.saving", false },
        { "upper-case hex", ".Lead.fxb.1F2E.saving", false },
        { "too many digits", ".Lead.fxb.12345678901234567.saving", false },
        { "another suffix's spelling", ".Lead.fxb.1234.SAVING", false },
        { "something after the suffix", ".Lead.fxb.1234.saving.bak", false },
        { "not hidden", "Lead.fxb.1234.saving", false },
        { "some other program's", ".notes.saving", false },
        { "some other program's, with hex", ".notes.1234.saving", false },
    };
    // Every row is made two hours old, so only its name decides whether it is removed.
    const auto old = juce::Time::getCurrentTime() - juce::RelativeTime::hours (2);
    for (const auto& row : rows)
    {
        // Written in place: JUCE's own write goes through a longer name.
        const auto file = presetFile (row.path);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (QrvTest::writeNativeFile (QRV::Platform::NativePath (file), juce::MemoryBlock ("<VELMOR", 7)));
        ASSERT_TRUE (file.setLastModificationTime (old)) << row.path;
    }
    // A valid name but freshly written, so it stays.
    const auto young = presetFile (".Keys.fxb.0123456789abcdef.saving");
    writeBytes (young, "<VELMOR");
    // A folder with a temporary file's name and an old time: it is not removed, and the preset
    // inside it is still listed.
    const auto folder = presetFile (".Folder.fxb.1234.saving");
    ASSERT_TRUE (folder.createDirectory());
    writeBytes (folder.getChildFile ("Inside.fxb"), presetText ("", ""));
    ASSERT_TRUE (QrvTest::setNativeModificationTime (QRV::Platform::NativePath (folder), old));

    QrvTest::NamedFiles named;
    std::string why;
    // A name whose raw byte or lone unit is no text. Read with U+FFFD in place it would look like
    // a valid temporary name, so it must stay.
    const auto notText = named.write (presets->presetsDirectory,
                                      { { ".Bad\xff.fxb.1f2e.saving", u".Bad\xD800.fxb.1f2e.saving" } },
                                      juce::MemoryBlock ("<VELMOR", 7), why);
    if (notText.has_value())
        ASSERT_TRUE (QrvTest::setNativeModificationTime (*notText, old));
    else
        std::cout << "[ not here ] a name that isn't text: " << why << std::endl;

    EXPECT_EQ (presets->getAllPresets(), juce::StringArray ({ ".Folder.fxb.1234.saving/Inside", "Lead" }));

    for (const auto& row : rows)
        EXPECT_EQ (presetFile (row.path).exists(), ! row.removed) << row.description << ": " << row.path;
    EXPECT_TRUE (young.existsAsFile()) << "may still be written by another instance";
    EXPECT_TRUE (folder.getChildFile ("Inside.fxb").existsAsFile());
    if (notText.has_value())
        EXPECT_TRUE (QRV::Platform::RegularFile::isRegularFile (*notText));
    EXPECT_TRUE (presetFile ("Lead.fxb").existsAsFile());
}

// A save on a full disk fails with the system's reason, leaves the old
// preset byte for byte and leaves nothing else behind.
TEST_F (PresetStore, SaveOnAFullDiskKeepsTheOldPresetAndSaysWhy)
{
    auto& zero = *processor->getValueTreeState().getParameter ("0");
    // runOnSmallDisk returns no value where a small file system can't be set up; otherwise it
    // returns whether every check inside held.
    const auto held = QrvTest::runOnSmallDisk (presets->presetsDirectory, [&] (const juce::File& folder) {
        zero.setValueNotifyingHost (zero.convertTo0to1 (10.0f));
        if (! presets->savePreset ("Lead").result.wasOk())
            return false;
        const auto good = readBytes (presetFile ("Lead.fxb"));
        // Fills the small disk after the good save, so the next writes run out of space.
        QrvTest::fillUp (folder);
        zero.setValueNotifyingHost (zero.convertTo0to1 (20.0f));

        const auto replaced = presets->savePreset ("Lead");
        const auto added = presets->savePreset ("New");
        // Both failures must end with the system's no-space reason followed by ").".
        const auto reason = juce::String (std::strerror (ENOSPC)) + ").";
        return replaced.result.failed() && replaced.result.getErrorMessage().endsWith (reason)
               && added.result.failed() && added.result.getErrorMessage().endsWith (reason)
               && readBytes (presetFile ("Lead.fxb")) == good
               && folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 2 // and the filler
               && presets->getAllPresets() == juce::StringArray ("Lead") && presets->getCurrentPresetName() == "Lead"
               && presets->loadPreset ("Lead") && parameter ("0") == 10.0f;
    });
    if (! held.has_value())
        GTEST_SKIP() << "no small file system to fill here (needs root and mount namespaces; Windows has none)";
    EXPECT_TRUE (*held);
}
