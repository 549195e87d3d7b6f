// A settings file that can't be read is kept aside with its bytes before
// anything overwrites it, and the settings start from nothing; a file that
// can't be written is told with the reason. Real files in a scratch folder.
#include <gtest/gtest.h>

#include "service/SettingsFileCheck.h"
#include "support/OtherUser.h"

#include <functional>

namespace
{
using Service::SettingsFileCheck;

struct ScratchFolder
{
    // createTempFile only picks an unused name; the constructor turns that path into a directory
    // and the destructor removes it with everything inside, so each case starts in an empty folder
    // of its own.
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }
    const juce::File folder = juce::File::createTempFile ("settings-check");
};

// Every SettingsFile here is built with these same options, so a file written by one instance is
// read back in the same XML format by the next.
juce::PropertiesFile::Options xmlOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Test";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

// A settings file as the program writes it, with a session worth keeping.
juce::MemoryBlock savedSettings (const juce::File& file)
{
    {
        // The inner scope ends this SettingsFile before the file is loaded, so only what save()
        // put on disk is returned.
        Service::SettingsFile settings (file, xmlOptions());
        settings.setValue ("scaleFactor", 0.5);
        // "session" repeated 40 times is a 280-character value, which gives the cut and random
        // damages real content to spoil.
        settings.setValue ("filterState", juce::String::repeatedString ("session", 40));
        EXPECT_TRUE (settings.save());
    }
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes));
    return bytes;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    // The load result is ignored, so comparisons rely on whatever bytes ended up in the block.
    file.loadFileAsData (bytes);
    return bytes;
}

// Writes exactly these bytes, none included (File::replaceWithData would
// delete the file instead).
bool writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    // An empty block takes this path: any old file is removed and a zero-length one created, and
    // the result is true only if that file then exists.
    if (bytes.getSize() == 0)
        return file.deleteFile() && file.create().wasOk() && file.existsAsFile();
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}

juce::MemoryBlock randomBytes (size_t size)
{
    juce::MemoryBlock bytes (size);
    // A fixed seed gives the same bytes on every run, so a failing case reproduces.
    juce::Random random (19);
    for (size_t i = 0; i < size; ++i)
        static_cast<char*> (bytes.getData())[i] = (char) random.nextInt (256);
    return bytes;
}

// Pairs a label for SCOPED_TRACE with a function that turns the bytes of a good saved file into
// damaged ones.
struct Damage
{
    const char* name;
    std::function<juce::MemoryBlock (const juce::MemoryBlock& good)> make;
};

// Each entry spoils the file differently: first half only, noise of the same length, zero bytes,
// key = value text (18 bytes, the length of that line), and well-formed XML whose root element is
// not PROPERTIES.
const Damage damages[] {
    { "cut in half",
      [] (const juce::MemoryBlock& good) { return juce::MemoryBlock (good.getData(), good.getSize() / 2); } },
    { "random bytes", [] (const juce::MemoryBlock& good) { return randomBytes (good.getSize()); } },
    { "empty", [] (const juce::MemoryBlock&) { return juce::MemoryBlock(); } },
    { "not XML", [] (const juce::MemoryBlock&) { return juce::MemoryBlock ("scaleFactor = 0.5\n", 18); } },
    { "other XML",
      [] (const juce::MemoryBlock&)
      {
          const juce::String text ("<?xml version=\"1.0\"?>\n<VELMOR name=\"x\"/>\n");
          return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
      } },
};
} // namespace

TEST (SettingsFileCheck, DamagedFileIsKeptAsideWithItsBytesAndTheDefaultsApply)
{
    for (const auto& damage : damages)
    {
        SCOPED_TRACE (damage.name);
        ScratchFolder scratch;
        const auto file = scratch.folder.getChildFile ("Test.settings");
        // savedSettings writes a good file at this path first, then writeBytes replaces it with
        // the damaged form.
        const auto damaged = damage.make (savedSettings (file));
        ASSERT_TRUE (writeBytes (file, damaged));

        Service::SettingsFile settings (file, xmlOptions());
        // Precondition: the settings file itself must judge the bytes unreadable, or there would
        // be nothing for keepAsideIfDamaged to act on.
        ASSERT_FALSE (settings.isValidFile());
        // The reason is passed in lower case; the expected message shows it capitalised and ended
        // with a full stop, as "It starts afresh."
        const auto notice = SettingsFileCheck::keepAsideIfDamaged (settings, "it starts afresh");

        EXPECT_EQ (notice.title, "Settings file damaged");
        EXPECT_EQ (
            notice.message,
            "Test.settings could not be read.\nIt is kept beside it as\nTest.settings.damaged.\nIt starts afresh.");
        EXPECT_TRUE (notice.line.contains (scratch.folder.getChildFile ("Test.settings.damaged").getFullPathName()));

        const auto aside = scratch.folder.getChildFile ("Test.settings.damaged");
        ASSERT_TRUE (aside.existsAsFile());
        // The copy holds exactly the damaged bytes, and the original name is left free for a fresh
        // save.
        EXPECT_TRUE (bytesOf (aside) == damaged);
        EXPECT_FALSE (file.exists());

        // The defaults, and a save gives a good file again beside the kept one.
        EXPECT_TRUE (settings.isValidFile());
        // Getting the fallback 1.0 back shows that nothing from the damaged file is in effect.
        EXPECT_DOUBLE_EQ (settings.getDoubleValue ("scaleFactor", 1.0), 1.0);
        settings.setValue ("scaleFactor", 0.75);
        ASSERT_TRUE (settings.save());
        Service::SettingsFile again (file, xmlOptions());
        EXPECT_TRUE (again.isValidFile());
        EXPECT_DOUBLE_EQ (again.getDoubleValue ("scaleFactor", 1.0), 0.75);
        // Saving writes to the original name only; the kept copy is untouched.
        EXPECT_TRUE (bytesOf (aside) == damaged);
    }
}

TEST (SettingsFileCheck, GoodOrMissingFileIsLeftAlone)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("Test.settings");
    {
        // The inner scope ends this instance before savedSettings writes a good file at the same
        // path.
        Service::SettingsFile missing (file, xmlOptions());
        EXPECT_TRUE (SettingsFileCheck::keepAsideIfDamaged (missing, "x").isEmpty());
    }
    const auto good = savedSettings (file);
    Service::SettingsFile settings (file, xmlOptions());
    EXPECT_TRUE (SettingsFileCheck::keepAsideIfDamaged (settings, "x").isEmpty());
    EXPECT_DOUBLE_EQ (settings.getDoubleValue ("scaleFactor", 1.0), 0.5);
    EXPECT_TRUE (bytesOf (file) == good);
    // A single entry in the folder means no .damaged copy and no other file was left behind.
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (SettingsFileCheck, SecondDamageKeepsTheFirstCopy)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("Test.settings");
    // Neither plain word is settings XML, so both passes count as damaged; the second copy must
    // not overwrite the first and gets the suffix -2.
    for (const char* text : { "first", "second" })
    {
        ASSERT_TRUE (file.replaceWithText (text));
        Service::SettingsFile settings (file, xmlOptions());
        EXPECT_FALSE (SettingsFileCheck::keepAsideIfDamaged (settings, "x").isEmpty());
    }
    EXPECT_EQ (scratch.folder.getChildFile ("Test.settings.damaged").loadFileAsString(), "first");
    EXPECT_EQ (scratch.folder.getChildFile ("Test.settings.damaged-2").loadFileAsString(), "second");
}

TEST (SettingsFileCheck, FailedSaveSaysWhy)
{
    ScratchFolder scratch;
    const auto blocker = scratch.folder.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    const auto inPlace = scratch.folder.getChildFile ("InPlace.settings");
    // A regular file standing where a folder is needed, and a folder standing where the file is
    // needed, are the two ways the save is blocked here.
    ASSERT_TRUE (inPlace.createDirectory());

    struct Case
    {
        juce::File file;
        juce::String why;
    };
    // The second case is two levels below the blocker, and the reason still names the blocker
    // rather than the missing "deeper" folder.
    const Case cases[] {
        { blocker.getChildFile ("Test.settings"), blocker.getFullPathName() + " is a file, not a folder" },
        { blocker.getChildFile ("deeper/Test.settings"), blocker.getFullPathName() + " is a file, not a folder" },
        { inPlace, "a folder stands in its place" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        Service::SettingsFile settings (c.file, xmlOptions());
        settings.setValue ("scaleFactor", 0.5);
        const auto notice = SettingsFileCheck::checkCanBeSaved (settings, "the size will not be kept");
        EXPECT_EQ (notice.title, "Settings could not be saved");
        // The message uses the bare file name and the capitalised reason, while the log line uses
        // the full path, a semicolon and the reason as given.
        EXPECT_EQ (notice.message,
                   c.file.getFileName() + " could not be written: " + c.why + ".\nThe size will not be kept.");
        EXPECT_EQ (notice.line,
                   c.file.getFullPathName() + " could not be written: " + c.why + "; the size will not be kept");
        // The check leaves the pending change in place, so a later save still has it to write.
        EXPECT_TRUE (settings.needsToBeSaved());
    }

    Service::SettingsFile writable (scratch.folder.getChildFile ("Test.settings"), xmlOptions());
    // The file does not exist yet, but its folder does and is writable, so the notice is empty.
    EXPECT_TRUE (SettingsFileCheck::checkCanBeSaved (writable, "x").isEmpty());
}

// The check says what the save will do, as the user who saves: in a folder
// that anyone may write to, a file of another user can be replaced unless
// the folder is sticky (mode 1777, as /tmp), where only the file's owner
// (or the folder's) may replace it, though anyone may make new files there.
// Whatever the check finds, a good file keeps its bytes and its time.
TEST (SettingsFileCheck, CheckAgreesWithTheSaveInASharedFolder)
{
    // admin (ids 0, 0) owns the folders; second and third are two distinct non-root ids.
    const QrvTest::OtherUser admin { 0, 0 };
    const QrvTest::OtherUser second { 61001, 61001 };
    const QrvTest::OtherUser third { 61002, 61002 };
    // canBeSaved is what both the check and the real save must report: with the sticky 01777
    // folder and the file given to third, second may not replace it, while third, its owner, may.
    const struct
    {
        const char* name;
        int folderMode;
        bool fileThere;
        const QrvTest::OtherUser& saver;
        bool canBeSaved;
    } cases[] {
        { "sticky folder, another user's file", 01777, true, second, false },
        { "sticky folder, the saver's own file", 01777, true, third, true },
        { "sticky folder, no file yet", 01777, false, second, true },
        { "open folder, another user's file", 0777, true, second, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder scratch;
        const auto folder = scratch.folder.getChildFile ("shared");
        const auto home = scratch.folder.getChildFile ("home");
        const auto file = folder.getChildFile ("Test.settings");
        ASSERT_TRUE (folder.createDirectory() && home.createDirectory());
        juce::MemoryBlock good;
        if (c.fileThere)
            good = savedSettings (file);
        // With no file, good stays empty and the missing file's time is kept, so the same
        // comparisons hold for that case.
        const auto modified = file.getLastModificationTime();
        // The scratch folder is made 0755 so the saver can reach the shared folder; any failure to
        // give ownership skips the case rather than failing it.
        if (! admin.give (scratch.folder, 0755) || ! admin.give (folder, c.folderMode)
            || (c.fileThere && ! third.give (file, 0644)) || ! c.saver.give (home, 0755))
            GTEST_SKIP() << "no files can be given to other users here (needs root; under wine every file is the "
                            "one Unix user's, and Windows' own users are not played)";

        // Mismatches are gathered as text and returned, so they come back through run's return
        // value and are checked by one EXPECT_EQ.
        const auto asTheSaver = [&]
        {
            std::string wrong;
            Service::SettingsFile settings (file, xmlOptions());
            const auto notice = SettingsFileCheck::checkCanBeSaved (settings, "the size will not be kept");
            if (notice.isEmpty() != c.canBeSaved)
                wrong +=
                    "check: " + (notice.isEmpty() ? std::string ("can be saved") : notice.line.toStdString()) + "; ";
            if (bytesOf (file) != good || file.getLastModificationTime() != modified)
                wrong += "the check changed the file; ";
            // A check that probes by writing a file must remove it; the count is 1 with a file
            // there, 0 without.
            if (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) != (c.fileThere ? 1 : 0))
                wrong += "the check left files behind; ";
            settings.setValue ("scaleFactor", 0.25);
            const auto saved = settings.save();
            if (saved.wasOk() != c.canBeSaved)
                wrong += "save: " + (saved.wasOk() ? std::string ("ok") : saved.getErrorMessage().toStdString()) + "; ";
            return wrong;
        };
        // An empty optional means the code could not be run as the saver here.
        const auto found = c.saver.run (home, asTheSaver);
        if (! found.has_value())
            GTEST_SKIP() << "no other user can be had here (needs root; under wine every file is the one Unix user's)";
        EXPECT_EQ (*found, "");
        // When the save is refused, the good file must still hold the bytes savedSettings wrote.
        if (! c.canBeSaved)
        {
            EXPECT_TRUE (bytesOf (file) == good);
        }
    }
}

TEST (SettingsFileCheck, ReadableFileWithAnUnreadableValueIsKeptAsideWhole)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("Test.settings");
    const auto good = savedSettings (file);
    Service::SettingsFile settings (file, xmlOptions());
    ASSERT_TRUE (settings.isValidFile());

    // keepAside does not test validity: it sets aside a file that parsed, and clears what was read
    // from it.
    const auto notice = SettingsFileCheck::keepAside (settings, "it starts afresh");
    EXPECT_EQ (notice.title, "Settings file damaged");
    EXPECT_TRUE (bytesOf (scratch.folder.getChildFile ("Test.settings.damaged")) == good);
    EXPECT_FALSE (file.exists());
    // Nothing of what was read stays in effect.
    EXPECT_FALSE (settings.containsKey ("filterState"));
    EXPECT_DOUBLE_EQ (settings.getDoubleValue ("scaleFactor", 1.0), 1.0);
}

// Bytes that are no UTF-8 text are kept aside before JUCE reads them (its
// UTF-8 reading runs past its buffer on an overlong form); text, whatever
// its language, is left for the settings file's own check.
TEST (SettingsFileCheck, FileThatIsNoTextIsKeptAsideUnread)
{
    // Each case is raw file bytes and whether they must be kept aside; the case names say what
    // each sequence is.
    const struct
    {
        const char* name;
        std::string bytes;
        bool keptAside;
    } cases[] {
        { "overlong form", "<PROPERTIES><VALUE name=\"a\" val=\"\xC1\xA4\"/></PROPERTIES>", true },
        { "cut-off sequence", "<PROPERTIES/>\xE2\x82", true },
        { "NUL inside", std::string ("<PROPERTIES/>\0x", 15), true },
        { "surrogate", "<PROPERTIES>\xED\xA0\x80</PROPERTIES>", true },
        { "text with accents", "<PROPERTIES><VALUE name=\"a\" val=\"\xC3\xA9t\xC3\xA9\"/></PROPERTIES>", false },
        { "byte order mark", "\xEF\xBB\xBF<PROPERTIES/>", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder scratch;
        const auto file = scratch.folder.getChildFile ("Test.settings");
        const juce::MemoryBlock bytes (c.bytes.data(), c.bytes.size());
        ASSERT_TRUE (writeBytes (file, bytes));

        // This check takes a bare File, so it runs before any SettingsFile has read the bytes.
        const auto notice = SettingsFileCheck::keepAsideIfNotText (file, "it starts afresh");
        const auto aside = scratch.folder.getChildFile ("Test.settings.damaged");
        if (c.keptAside)
        {
            EXPECT_EQ (notice.title, "Settings file damaged");
            ASSERT_TRUE (aside.existsAsFile());
            EXPECT_TRUE (bytesOf (aside) == bytes);
            EXPECT_FALSE (file.exists());
        }
        else
        {
            // Accented UTF-8 and a leading byte order mark count as text, so the file stays where
            // it is, byte for byte.
            EXPECT_TRUE (notice.isEmpty());
            EXPECT_TRUE (bytesOf (file) == bytes);
            EXPECT_FALSE (aside.exists());
        }
    }
    ScratchFolder scratch;
    // A file that does not exist is not damage and yields an empty notice.
    EXPECT_TRUE (SettingsFileCheck::keepAsideIfNotText (scratch.folder.getChildFile ("Missing.settings"), "x").isEmpty());
}
