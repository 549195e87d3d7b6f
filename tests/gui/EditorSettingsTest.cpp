// The editor settings file: which of the two files is used, and its form.
#include <gtest/gtest.h>

#include "gui/EditorSettings.h"
#include "support/CommonAppData.h"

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
        // Opening saves it at once, as the writability test.
        EXPECT_TRUE (EditorSettings::commonFile().existsAsFile());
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
