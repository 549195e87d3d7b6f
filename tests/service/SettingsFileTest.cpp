// Settings files saved whole or not at all, in JUCE's own XML form: real
// files in a scratch folder. A save that can't be written whole leaves the
// last good file byte for byte and says why; the next opening reads it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "service/SettingsFile.h"
#include "support/FileSizeLimit.h"
#include "support/FullDisk.h"
#include "support/MessageLoop.h"

namespace
{
// Each test gets a folder of its own that is made when the test starts and removed with everything
// in it when the scope ends, so files never leak from one test into the next.
struct ScratchFolder
{
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }
    // Members are initialised before the constructor body runs, so createDirectory acts on this
    // unique temporary path.
    const juce::File folder = juce::File::createTempFile ("settings-file");
};

// Stores as XML under the application name "Test". With the default 3000 ms delay, no timed save
// fires in tests that never pump the message loop. Only the delayed-save test passes 50 ms and
// pumps until the save happens.
juce::PropertiesFile::Options xmlOptions (int millisecondsBeforeSaving = 3000)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Test";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = millisecondsBeforeSaving;
    return options;
}

// Reads the whole file so that files can be compared byte for byte.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// Counts the entries directly inside the folder. A temporary or partial file left behind by a save
// would raise this count above the expected number.
int filesIn (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories);
}

// What the standalone program and the editor keep: plain values, a value
// that is XML (the audio set-up) and text that needs escaping.
template <typename Settings>
void fill (Settings& settings)
{
    // Takes a template parameter so the same values go into juce::PropertiesFile and
    // Service::SettingsFile alike, which makes the byte comparison between their files fair.
    settings.setValue ("scaleFactor", 0.5);
    // 40 copies of the 7-character word make 280 characters. The file stays under the 1024 bytes
    // that the cut-short test needs as its limit.
    settings.setValue ("filterState", juce::String::repeatedString ("session", 40));
    // This value is already XML with an entity in it, so the file must escape the ampersand a
    // second time and read it back unchanged.
    settings.setValue ("audioSetup", "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"x &amp; y\"/>");
    settings.setValue ("windowX", 12);
    // Quotes, angle brackets, an ampersand, an apostrophe and a non-ASCII character all need
    // escaping in XML.
    settings.setValue ("text", juce::String::fromUTF8 ("\"<caf\xc3\xa9>\" & 'more'"));
}

// Saves once explicitly and then lets the settings be destroyed, which saves again, before
// reading. The returned bytes are therefore the final file on disk.
juce::MemoryBlock goodFile (const juce::File& file)
{
    {
        Service::SettingsFile settings (file, xmlOptions());
        fill (settings);
        EXPECT_TRUE (settings.save().wasOk());
    }
    return bytesOf (file);
}
} // namespace

TEST (SettingsFile, WritesTheBytesJucesPropertiesFileWrites)
{
    ScratchFolder scratch;
    // Both files sit in one folder so that the count below sees every file that either writer
    // left.
    const auto ours = scratch.folder.getChildFile ("Ours.settings");
    const auto juces = scratch.folder.getChildFile ("Juces.settings");
    {
        juce::PropertiesFile settings (juces, xmlOptions());
        fill (settings);
        ASSERT_TRUE (settings.save());
    }
    const auto written = goodFile (ours);
    EXPECT_TRUE (written == bytesOf (juces)) << written.toString();
    // Exactly two entries: neither writer left a temporary file beside its own.
    EXPECT_EQ (filesIn (scratch.folder), 2);

    // Each reads the other's.
    Service::SettingsFile readsJuces (juces, xmlOptions());
    // Each class opens the file that the other one wrote.
    juce::PropertiesFile readsOurs (ours, xmlOptions());
    for (const auto* key : { "scaleFactor", "filterState", "audioSetup", "windowX", "text" })
    {
        EXPECT_EQ (readsJuces.getValue (key), readsOurs.getValue (key)) << key;
        // This guards the equality above against passing because both sides are empty strings.
        EXPECT_TRUE (readsOurs.getValue (key).isNotEmpty()) << key;
    }
    // The XML-valued setting still parses back into an element.
    EXPECT_NE (readsOurs.getXmlValue ("audioSetup"), nullptr);
}

TEST (SettingsFile, SaveCutShortKeepsTheGoodFileAndSaysWhy)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("Test.settings");
    const auto good = goodFile (file);
    // The good file must fit under the 1024-byte limit below. Only the larger rewrite can then
    // fail.
    ASSERT_LT (good.getSize(), 1024u);

    {
        // The limit outlives the settings, whose destruction saves too.
        const QrvTest::ScopedFileSizeLimit limit (1024);
        if (! limit.isActive())
            GTEST_SKIP() << "no file size limit on this system to make a write fail";
        Service::SettingsFile settings (file, xmlOptions());
        // 100 copies of the 15-character phrase make 1500 characters, more than the 1024-byte
        // limit allows.
        settings.setValue ("filterState", juce::String::repeatedString ("longer session ", 100));

        const auto saved = settings.save();
        EXPECT_TRUE (saved.failed());
        // The size limit makes the write fail with EFBIG. The error message is that errno's text.
        EXPECT_EQ (saved.getErrorMessage(), juce::String (std::strerror (EFBIG)));
        // A failed save keeps the dirty flag, so saveIfNeeded and the destructor both try again.
        EXPECT_TRUE (settings.needsToBeSaved());
        EXPECT_TRUE (settings.saveIfNeeded().failed());
        EXPECT_TRUE (bytesOf (file) == good);
        // Its destruction, still under the limit, tries once more and fails
        // the same way.
    }

    EXPECT_TRUE (bytesOf (file) == good);
    // One entry only: the failed writes left no partial or temporary file next to the good one.
    EXPECT_EQ (filesIn (scratch.folder), 1);
    Service::SettingsFile again (file, xmlOptions());
    EXPECT_TRUE (again.isValidFile());
    // Reopening reads the 280-character value from the good file, not the longer one that never
    // got written.
    EXPECT_EQ (again.getValue ("filterState"), juce::String::repeatedString ("session", 40));
}

TEST (SettingsFile, DelayedSaveIsWholeAndToldWhenItFails)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("Test.settings");
    // A 50 ms delay, so the timed save happens within the message-loop pumping below.
    Service::SettingsFile settings (file, xmlOptions (50));
    juce::StringArray told;
    // No caller receives the Result of a timer-driven save, so this callback is the only place its
    // failure shows.
    settings.onDelayedSaveFailed = [&] (const juce::Result& saved) { told.add (saved.getErrorMessage()); };

    settings.setValue ("scaleFactor", 0.5);
    // Pumps the message loop for up to 3000 ms until the first timed save has written the file.
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return file.existsAsFile(); }, 3000));
    EXPECT_FALSE (settings.needsToBeSaved());
    const auto good = bytesOf (file);

    // The limit is 10 bytes above the current file, which holds only scaleFactor. Adding the
    // 280-character value cannot fit under it.
    const QrvTest::ScopedFileSizeLimit limit ((juce::int64) good.getSize() + 10);
    if (! limit.isActive())
        GTEST_SKIP() << "no file size limit on this system to make a write fail";
    settings.setValue ("filterState", juce::String::repeatedString ("session", 40));
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return ! told.isEmpty(); }, 3000));
    // Exactly one message, with the EFBIG text, by the time the pumping stopped.
    EXPECT_EQ (told, juce::StringArray (juce::String (std::strerror (EFBIG))));
    EXPECT_TRUE (bytesOf (file) == good);
    EXPECT_EQ (filesIn (scratch.folder), 1);
    // The limit is declared after the settings, so it is lifted before the settings are destroyed.
    // Clearing the flag leaves their destruction nothing to write over the good file.
    settings.setNeedsToBeSaved (false);
}

TEST (SettingsFile, CheckingThatItCanBeSavedLeavesAGoodFileAlone)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("Test.settings");
    const auto good = goodFile (file);
    // The modification time shows whether the check touched the file at all, even if it rewrote
    // identical bytes.
    const auto modified = file.getLastModificationTime();

    Service::SettingsFile settings (file, xmlOptions());
    EXPECT_TRUE (settings.canBeSaved().wasOk());
    EXPECT_TRUE (bytesOf (file) == good);
    EXPECT_EQ (file.getLastModificationTime(), modified);
    EXPECT_EQ (filesIn (scratch.folder), 1);

    // A missing folder is made; the file itself waits for the first save.
    const auto deeper = scratch.folder.getChildFile ("a/b/Test.settings");
    // Neither "a" nor "b" exists yet under the scratch folder.
    Service::SettingsFile missing (deeper, xmlOptions());
    EXPECT_TRUE (missing.canBeSaved().wasOk());
    EXPECT_TRUE (deeper.getParentDirectory().isDirectory());
    EXPECT_FALSE (deeper.exists());
    // No probe or temporary file is left in the new folder.
    EXPECT_EQ (filesIn (deeper.getParentDirectory()), 0);

    // A plain file stands where a folder would have to be. Nothing can be made beneath it, so the
    // check must fail.
    const auto blocker = scratch.folder.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    EXPECT_TRUE (Service::SettingsFile (blocker.getChildFile ("Test.settings"), xmlOptions()).canBeSaved().failed());
}

TEST (SettingsFile, SaveOnAFullDiskKeepsTheGoodFileAndSaysWhy)
{
    ScratchFolder scratch;
    // Returns an empty optional when no small file system can be made here. Otherwise it returns
    // the lambda's bool.
    const auto held = QrvTest::runOnSmallDisk (scratch.folder, [] (const juce::File& disk) {
        const auto file = disk.getChildFile ("Test.settings");
        const auto good = goodFile (file);
        // Takes up the remaining space, so the longer rewrite below cannot fit.
        QrvTest::fillUp (disk);
        juce::Result saved = juce::Result::ok();
        {
            Service::SettingsFile settings (file, xmlOptions());
            settings.setValue ("filterState", juce::String::repeatedString ("longer session ", 100));
            saved = settings.save();
        }
        const Service::SettingsFile again (file, xmlOptions());
        // ENOSPC is the errno of a full disk. A count of 2 entries is checked so that a stray
        // temporary file from the failed save would show.
        return saved.failed() && saved.getErrorMessage() == juce::String (std::strerror (ENOSPC))
               && bytesOf (file) == good && filesIn (disk) == 2
               && again.getValue ("filterState") == juce::String::repeatedString ("session", 40);
    });
    if (! held.has_value())
        GTEST_SKIP() << "no small file system to fill here (needs root and mount namespaces; Windows has none)";
    EXPECT_TRUE (*held);
}
