// The editor settings file: which of the two files is used, and its form.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "gui/EditorSettings.h"
#include "support/CommonAppData.h"
#include "support/FileHold.h"
#include "support/FileSizeLimit.h"
#include "support/OtherUser.h"

namespace
{
struct Scratch
{
    Scratch() { folder.createDirectory(); }
    ~Scratch()
    {
        folder.deleteRecursively();
        EditorSettings::userFile().deleteFile();
    }
    const juce::File folder = juce::File::createTempFile ("editor-settings");
};
} // namespace

TEST (EditorSettings, WritableCommonFileIsUsedAndKeepsXmlForm)
{
    Scratch scratch;
    const QrvTest::ScopedCommonAppData common (scratch.folder);
    ASSERT_EQ (EditorSettings::commonFile(), scratch.folder.getChildFile ("Velmora/Velmora.settings"));
    {
        EditorSettings settings;
        auto& chosen = settings.getSettings();
        EXPECT_EQ (chosen.getFile(), EditorSettings::commonFile());
        // Whether it can be written is found with a probe file beside it,
        // which is gone again: the file waits for the first save.
        EXPECT_FALSE (EditorSettings::commonFile().exists());
        EXPECT_EQ (EditorSettings::commonFile().getParentDirectory().getNumberOfChildFiles (
                       juce::File::findFilesAndDirectories),
                   0);
        EXPECT_DOUBLE_EQ (chosen.getDoubleValue ("scaleFactor", 1.0), 1.0);
        chosen.setValue ("scaleFactor", 0.5);
    }
    // Closing saved the change.
    const auto xml = juce::XmlDocument::parse (EditorSettings::commonFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");
    const auto* value = xml->getChildByAttribute ("name", "scaleFactor");
    ASSERT_NE (value, nullptr);
    EXPECT_EQ (value->getTagName(), "VALUE");
    EXPECT_DOUBLE_EQ (value->getDoubleAttribute ("val"), 0.5);
    EXPECT_FALSE (EditorSettings::userFile().exists());

    EditorSettings again;
    EXPECT_DOUBLE_EQ (again.getSettings().getDoubleValue ("scaleFactor", 1.0), 0.5);
}

TEST (EditorSettings, UnwritableCommonFileLeavesTheUsersFile)
{
    Scratch scratch;
    // A file where the folder would have to be makes the all-users file unwritable.
    const auto blocker = scratch.folder.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    const QrvTest::ScopedCommonAppData common (blocker);
    {
        EditorSettings settings;
        auto& chosen = settings.getSettings();
        EXPECT_EQ (chosen.getFile(), EditorSettings::userFile());
        EXPECT_DOUBLE_EQ (chosen.getDoubleValue ("scaleFactor", 1.0), 1.0);
        chosen.setValue ("scaleFactor", 0.25);
    }
    EXPECT_TRUE (EditorSettings::userFile().existsAsFile());
    EXPECT_FALSE (EditorSettings::commonFile().exists());

    EditorSettings again;
    EXPECT_DOUBLE_EQ (again.getSettings().getDoubleValue ("scaleFactor", 1.0), 0.25);
}

TEST (EditorSettings, DamagedUsersFileIsKeptAsideWhenItIsTheOneUsed)
{
    Scratch scratch;
    const auto blocker = scratch.folder.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    const QrvTest::ScopedCommonAppData common (blocker);
    const auto file = EditorSettings::userFile();
    const auto aside = file.getSiblingFile ("Velmora.settings.damaged");
    aside.deleteFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"scaleFactor\" val=\"0.5\"/>"));
    {
        EditorSettings settings;
        EXPECT_DOUBLE_EQ (settings.getSettings().getDoubleValue ("scaleFactor", 1.0), 1.0);
        const auto notices = settings.takeNotices();
        ASSERT_EQ (notices.size(), 1);
        EXPECT_EQ (notices[0].title, "Settings file damaged");
        EXPECT_TRUE (settings.takeNotices().isEmpty());
    }
    EXPECT_EQ (aside.loadFileAsString(), "<PROPERTIES><VALUE name=\"scaleFactor\" val=\"0.5\"/>");
    EXPECT_TRUE (juce::PropertiesFile (file, EditorSettings::storageOptions()).isValidFile());
    aside.deleteFile();
}

// A folder for all users that anyone may write to but only a file's owner
// may replace in (mode 1777, as /tmp), holding the all-users file of a
// third user: a new file can be made there, and the save still fails. The
// second user gets their own file, which keeps the window's size, and the
// all-users file stays as it was; its value shows until the user's own file
// holds one.
TEST (EditorSettings, AnotherUsersCommonFileInASharedFolderLeavesTheUsersFile)
{
    Scratch scratch;
    const QrvTest::OtherUser admin { 0, 0 };
    const QrvTest::OtherUser second { 61001, 61001 };
    const QrvTest::OtherUser third { 61002, 61002 };
    const auto shared = scratch.folder.getChildFile ("shared");
    const QrvTest::ScopedCommonAppData common (shared);
    const auto file = EditorSettings::commonFile();
    {
        EditorSettings settings;
        settings.getSettings().setValue ("scaleFactor", 0.5);
    }
    juce::MemoryBlock good;
    ASSERT_TRUE (file.loadFileAsData (good));
    const auto home = scratch.folder.getChildFile ("home");
    ASSERT_TRUE (home.createDirectory());
    if (! admin.give (scratch.folder, 0755) || ! admin.give (file.getParentDirectory(), 01777)
        || ! third.give (file, 0644) || ! second.give (home, 0755))
        GTEST_SKIP() << "no files can be given to other users here (needs root; under wine every file is the "
                        "one Unix user's, and Windows' own users are not played)";

    const auto asTheSecondUser = [&]
    {
        std::string wrong;
        {
            EditorSettings settings;
            auto& chosen = settings.getSettings();
            if (chosen.getFile() != EditorSettings::userFile())
                wrong += "chose " + chosen.getFile().getFullPathName().toStdString() + "; ";
            if (chosen.getDoubleValue ("scaleFactor", 1.0) != 0.5)
                wrong += "read " + chosen.getValue ("scaleFactor").toStdString() + ", not 0.5; ";
            for (const auto& notice : settings.takeNotices())
                wrong += "told " + notice.line.toStdString() + "; ";
            chosen.setValue ("scaleFactor", 0.25);
            if (const auto failed = settings.closeFiles(); ! failed.isEmpty())
                wrong += "save: " + failed.line.toStdString() + "; ";
        }
        if (! EditorSettings::userFile().getFullPathName().startsWith (home.getFullPathName()))
            wrong += "the user's file is outside the home; ";
        EditorSettings again;
        if (again.getSettings().getDoubleValue ("scaleFactor", 1.0) != 0.25)
            wrong += "reopened at " + again.getSettings().getValue ("scaleFactor").toStdString() + ", not 0.25; ";
        return wrong;
    };
    const auto found = second.run (home, asTheSecondUser);
    if (! found.has_value())
        GTEST_SKIP() << "no other user can be had here (needs root; under wine every file is the one Unix user's)";
    EXPECT_EQ (*found, "");

    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_TRUE (after == good);
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_TRUE (home.getChildFile (".config/Velmora/Velmora.settings").existsAsFile());
}

// The all-users file held open by another program (a virus scanner, a
// backup) for all of the check: on Windows, where that stops a rename over
// it, the check's replace is refused after its tries, so the user's file is
// chosen and the all-users file keeps its bytes (the next opening, with
// the hold gone, is the all-users file's again). Elsewhere a held file is
// replaced as any, and the all-users file is chosen.
TEST (EditorSettings, CommonFileHeldByAnotherProgramIsChosenOnlyWhereItCanBeReplaced)
{
    Scratch scratch;
    const QrvTest::ScopedCommonAppData common (scratch.folder);
    const auto file = EditorSettings::commonFile();
    {
        EditorSettings settings;
        settings.getSettings().setValue ("scaleFactor", 0.5);
    }
    juce::MemoryBlock good;
    ASSERT_TRUE (file.loadFileAsData (good));
    const auto expected =
        QrvTest::ScopedFileHold::stopsRenames() ? EditorSettings::userFile() : EditorSettings::commonFile();
    {
        EditorSettings settings;
        {
            const QrvTest::ScopedFileHold hold (file, -1);
            ASSERT_TRUE (hold.isHeld());
            EXPECT_EQ (settings.getSettings().getFile(), expected);
        }
        EXPECT_DOUBLE_EQ (settings.getSettings().getDoubleValue ("scaleFactor", 1.0), 0.5);
        EXPECT_TRUE (settings.takeNotices().isEmpty());
        settings.getSettings().setValue ("scaleFactor", 0.25);
        EXPECT_TRUE (settings.closeFiles().isEmpty());
    }
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    const juce::PropertiesFile saved (expected, EditorSettings::storageOptions());
    EXPECT_DOUBLE_EQ (saved.getDoubleValue ("scaleFactor", 1.0), 0.25);
    if (expected == EditorSettings::userFile())
    {
        juce::MemoryBlock after;
        ASSERT_TRUE (file.loadFileAsData (after));
        EXPECT_TRUE (after == good);
    }
    else
    {
        EXPECT_FALSE (EditorSettings::userFile().exists());
    }
}

// Opening the settings finds out whether they can be saved without changing
// the file: a good file keeps its bytes and its time.
TEST (EditorSettings, OpeningLeavesAGoodFileAlone)
{
    Scratch scratch;
    const QrvTest::ScopedCommonAppData common (scratch.folder);
    {
        EditorSettings settings;
        settings.getSettings().setValue ("scaleFactor", 0.5);
    }
    const auto file = EditorSettings::commonFile();
    const auto good = file.loadFileAsString();
    ASSERT_TRUE (good.contains ("scaleFactor"));
    ASSERT_TRUE (file.setLastModificationTime (juce::Time (2020, 0, 1, 0, 0)));
    const auto modified = file.getLastModificationTime();

    {
        EditorSettings settings;
        EXPECT_DOUBLE_EQ (settings.getSettings().getDoubleValue ("scaleFactor", 1.0), 0.5);
        settings.getSettings().setValue ("scaleFactor", 0.5); // the same value: nothing to save
        EXPECT_TRUE (settings.takeNotices().isEmpty());
        EXPECT_TRUE (settings.closeFiles().isEmpty());
    }
    EXPECT_EQ (file.loadFileAsString(), good);
    EXPECT_EQ (file.getLastModificationTime(), modified);
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// A save that can't be written whole (a full disk, a quota) keeps the last
// good file byte for byte, is told, and the next opening reads the old scale.
TEST (EditorSettings, SaveCutShortKeepsTheGoodFileAndIsTold)
{
    Scratch scratch;
    const QrvTest::ScopedCommonAppData common (scratch.folder);
    {
        EditorSettings settings;
        settings.getSettings().setValue ("scaleFactor", 0.5);
    }
    const auto file = EditorSettings::commonFile();
    juce::MemoryBlock good;
    ASSERT_TRUE (file.loadFileAsData (good));

    {
        EditorSettings settings;
        auto& chosen = settings.getSettings();
        ASSERT_EQ (chosen.getFile(), file);
        chosen.setValue ("scaleFactor", 0.75);
        chosen.setValue ("padding", juce::String::repeatedString ("x", 2000));
        const QrvTest::ScopedFileSizeLimit limit ((juce::int64) good.getSize() + 16);
        if (! limit.isActive())
            GTEST_SKIP() << "no file size limit on this system to make a write fail";
        const auto failed = settings.closeFiles();
        EXPECT_EQ (failed.title, "Settings could not be saved");
        EXPECT_EQ (failed.message, "Velmora.settings could not be written: writing it failed ("
                                       + juce::String (std::strerror (EFBIG)) + ").\nThe window size will not be kept.");
    }

    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_TRUE (after == good);
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EditorSettings again;
    EXPECT_DOUBLE_EQ (again.getSettings().getDoubleValue ("scaleFactor", 1.0), 0.5);
}
