// Files written whole or not at all, through the platform layer's own
// interface, in a scratch folder: a write cut off (a file size limit, a full
// disk) or killed part-way leaves the old file as it was, and what is left
// behind never has the target's name or extension.
#include "platform/WholeFile.h"
#include "support/FileHold.h"
#include "support/FileSizeLimit.h"
#include "support/KilledWrite.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace
{
using QRV::Platform::WholeFile;

struct Scratch
{
    Scratch() { folder.createDirectory(); }
    ~Scratch() { folder.deleteRecursively(); }
    const juce::File folder = juce::File::createTempFile ("whole-file");
};

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

juce::MemoryBlock filled (size_t size, char c)
{
    juce::MemoryBlock bytes (size);
    bytes.fillWith ((juce::uint8) c);
    return bytes;
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}
} // namespace

TEST (WholeFile, ReplacesTheFileAndLeavesNothingElse)
{
    Scratch scratch;
    const auto file = scratch.folder.getChildFile ("Velmora.settings");
    for (const auto& bytes : { filled (3000, 'a'), filled (10, 'b'), juce::MemoryBlock() })
    {
        ASSERT_TRUE (WholeFile::replace (file, bytes).wasOk());
        EXPECT_TRUE (bytesOf (file) == bytes);
        EXPECT_EQ (namesIn (scratch.folder), juce::StringArray ("Velmora.settings"));
    }
}

TEST (WholeFile, WriteCutOffLeavesTheOldFileByteForByte)
{
    Scratch scratch;
    const auto file = scratch.folder.getChildFile ("Lead.fxb");
    const auto good = filled (700, 'g');
    ASSERT_TRUE (WholeFile::replace (file, good).wasOk());

    juce::Result written = juce::Result::ok();
    {
        const QrvTest::ScopedFileSizeLimit limit (1024);
        if (! limit.isActive())
            GTEST_SKIP() << "no file size limit on this system to make a write fail";
        written = WholeFile::replace (file, filled (1644, 'n'));
    }

    EXPECT_TRUE (written.failed());
    EXPECT_EQ (written.getErrorMessage(), juce::String (std::strerror (EFBIG)));
    EXPECT_TRUE (bytesOf (file) == good);
    EXPECT_EQ (namesIn (scratch.folder), juce::StringArray ("Lead.fxb"));

    // A new file that can't be written whole is not made at all.
    {
        const QrvTest::ScopedFileSizeLimit limit (1024);
        EXPECT_TRUE (WholeFile::replace (scratch.folder.getChildFile ("New.fxb"), filled (2000, 'n')).failed());
    }
    EXPECT_EQ (namesIn (scratch.folder), juce::StringArray ("Lead.fxb"));
}

TEST (WholeFile, WriteKilledPartWayLeavesTheOldFileAndATemporaryName)
{
    Scratch scratch;
    const auto file = scratch.folder.getChildFile ("Lead.fxb");
    const auto good = filled (700, 'g');
    ASSERT_TRUE (WholeFile::replace (file, good).wasOk());

    if (! QrvTest::runKilledAtFileSize (1024, [&] { WholeFile::replace (file, filled (4000, 'n')); }))
        GTEST_SKIP() << "no file size limit on this system to kill a write with";

    EXPECT_TRUE (bytesOf (file) == good);
    const auto names = namesIn (scratch.folder);
    ASSERT_EQ (names.size(), 2) << names.joinIntoString (", ");
    const auto leftover = scratch.folder.getChildFile (names[0] == "Lead.fxb" ? names[1] : names[0]);
    EXPECT_TRUE (WholeFile::isTemporary (leftover));
    EXPECT_TRUE (leftover.getFileName().startsWithChar ('.'));
    EXPECT_FALSE (leftover.getFileName().matchesWildcard ("*.fxb", true));
    EXPECT_EQ (leftover.getSize(), 1024);
}

// The rename over the target fails (a folder stands in its place): the
// temporary file goes, and the folder stays as it was.
TEST (WholeFile, FailedRenameRemovesTheTemporaryFile)
{
    Scratch scratch;
    const auto folderInPlace = scratch.folder.getChildFile ("Lead.fxb");
    ASSERT_TRUE (folderInPlace.createDirectory());
    ASSERT_TRUE (folderInPlace.getChildFile ("inside").replaceWithText ("x"));

    EXPECT_TRUE (WholeFile::replace (folderInPlace, filled (100, 'x')).failed());

    EXPECT_TRUE (folderInPlace.isDirectory());
    EXPECT_EQ (namesIn (scratch.folder), juce::StringArray ("Lead.fxb"));
    EXPECT_EQ (namesIn (folderInPlace), juce::StringArray ("inside"));
}

// A virus scanner, a search indexer or a backup holds the file for a moment.
// On Windows a file held without sharing its deletion can't be renamed over:
// the replace tries again, 100 ms apart, and rides out a short hold; a hold
// that outlasts its tries fails, told, and the good file stays. Elsewhere a
// held file stops no rename, and both replaces go through.
TEST (WholeFile, ReplaceRidesOutAFileHeldForAMoment)
{
    const bool holdStopsRenames = QrvTest::ScopedFileHold::stopsRenames();
    const struct
    {
        const char* name;
        int heldMilliseconds;
        bool replaced;
    } cases[] {
        { "held 200 ms", 200, true },
        { "held 2 s", 2000, ! holdStopsRenames },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Scratch scratch;
        const auto file = scratch.folder.getChildFile ("Lead.fxb");
        const auto good = filled (700, 'g');
        const auto next = filled (900, 'n');
        ASSERT_TRUE (WholeFile::replace (file, good).wasOk());

        juce::Result written = juce::Result::ok();
        double took = 0;
        {
            const QrvTest::ScopedFileHold hold (file, c.heldMilliseconds);
            ASSERT_TRUE (hold.isHeld());
            const auto started = juce::Time::getMillisecondCounterHiRes();
            written = WholeFile::replace (file, next);
            took = juce::Time::getMillisecondCounterHiRes() - started;
        }

        if (c.replaced)
        {
            EXPECT_TRUE (written.wasOk()) << written.getErrorMessage();
            EXPECT_TRUE (bytesOf (file) == next);
        }
        else
        {
            EXPECT_TRUE (written.failed());
            EXPECT_FALSE (written.getErrorMessage().isEmpty());
            EXPECT_TRUE (bytesOf (file) == good);
            // Four pauses of 100 ms between the five tries.
            EXPECT_GE (took, 390.0);
        }
        EXPECT_EQ (namesIn (scratch.folder), juce::StringArray ("Lead.fxb"));
    }
}

TEST (WholeFile, ProbeTouchesNeitherTheFileNorTheFolder)
{
    Scratch scratch;
    const auto file = scratch.folder.getChildFile ("Velmora.settings");
    const auto good = filled (500, 'g');
    ASSERT_TRUE (WholeFile::replace (file, good).wasOk());
    const auto modified = file.getLastModificationTime();

    EXPECT_TRUE (WholeFile::probe (file).wasOk());
    EXPECT_TRUE (WholeFile::probe (scratch.folder.getChildFile ("Missing.settings")).wasOk());

    EXPECT_TRUE (bytesOf (file) == good);
    EXPECT_EQ (file.getLastModificationTime(), modified);
    EXPECT_EQ (namesIn (scratch.folder), juce::StringArray ("Velmora.settings"));
    EXPECT_TRUE (WholeFile::probe (scratch.folder.getChildFile ("no-such-folder/x.settings")).failed());
}

TEST (WholeFile, TemporaryNamesAreHiddenAndNeverTheTargets)
{
    const juce::File target ("/somewhere/Lead.fxb");
    const auto first = WholeFile::temporaryFor (target);
    EXPECT_EQ (first.getParentDirectory(), target.getParentDirectory());
    EXPECT_NE (first, WholeFile::temporaryFor (target));
    EXPECT_TRUE (first.getFileName().startsWith (".Lead.fxb."));
    EXPECT_TRUE (WholeFile::isTemporary (first));
    EXPECT_FALSE (WholeFile::isTemporary (target));
    EXPECT_FALSE (WholeFile::isTemporary (juce::File ("/somewhere/.hidden.fxb")));
}

// Every name the file system takes can be replaced: a temporary name that
// would pass its 255-byte limit keeps the first bytes of the name (whole
// characters), then "~" and the extension.
TEST (WholeFile, NamesUpToTheFileSystemsLimitAreReplaced)
{
    const auto repeated = [] (const char* utf8, int times) {
        return juce::String::repeatedString (juce::String::fromUTF8 (utf8), times);
    };
    struct Row
    {
        const char* description;
        juce::String base;
    };
    const Row rows[] {
        { "short", "Lead" },
        { "the longest whose temporary name is whole", repeated ("a", 226) },
        { "one byte longer", repeated ("a", 227) },
        { "at the limit", repeated ("a", 251) },
        { "two-byte characters, at the limit", repeated ("\xc3\xa9", 125) + "x" },
        { "four-byte characters, at the limit", repeated ("\xf0\x9f\x8e\x9b", 62) + "xyz" },
        { "three-byte characters, at the limit", "x" + repeated ("\xe2\x99\xaa", 83) + "y" },
        { "dots in the name, at the limit", repeated ("a.", 125) + "a" },
    };

    Scratch scratch;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.description);
        const auto target = scratch.folder.getChildFile (row.base + ".fxb");
        const auto name = target.getFileName();
        ASSERT_LE (name.getNumBytesAsUTF8(), 255u);

        const auto temporary = WholeFile::temporaryFor (target).getFileName();
        EXPECT_LE (temporary.getNumBytesAsUTF8(), (size_t) WholeFile::maxNameBytes) << temporary;
        EXPECT_TRUE (WholeFile::isTemporary (target.getSiblingFile (temporary)));
        const auto shortForm = WholeFile::targetOfTemporary (temporary);
        if (name.getNumBytesAsUTF8() + 25 <= 255)
        {
            EXPECT_EQ (shortForm, name);
        }
        else
        {
            EXPECT_TRUE (shortForm.endsWith ("~.fxb")) << shortForm;
            EXPECT_TRUE (name.startsWith (shortForm.dropLastCharacters (5))) << shortForm;
            EXPECT_GE (shortForm.getNumBytesAsUTF8(), 200u);
        }

        const auto bytes = filled (100, 'x');
        const auto written = WholeFile::replace (target, bytes);
        ASSERT_TRUE (written.wasOk()) << written.getErrorMessage();
        EXPECT_TRUE (bytesOf (target) == bytes);
        EXPECT_EQ (namesIn (scratch.folder), juce::StringArray (name));
        ASSERT_TRUE (target.deleteFile());
    }

    // One byte past the limit: the system's reason, and nothing left behind.
    const auto tooLong = scratch.folder.getChildFile (repeated ("a", 252) + ".fxb");
    const auto written = WholeFile::replace (tooLong, filled (10, 'x'));
    EXPECT_TRUE (written.failed());
    EXPECT_TRUE (written.getErrorMessage().isNotEmpty());
    EXPECT_TRUE (namesIn (scratch.folder).isEmpty()) << namesIn (scratch.folder).joinIntoString (", ");
}
