// The message, about and settings windows. They open real windows: run under
// the test display.
#include <gtest/gtest.h>

#include "gui/AboutUs.h"
#include "gui/AboutUsContent.h"
#include "gui/InfoWindow.h"
#include "gui/InfoWindowContent.h"
#include "gui/NoticeQueue.h"
#include "gui/SettingsWindow.h"
#include "support/ComponentSearch.h"
#include "support/MessageLoop.h"
#include "support/WindowView.h"

using QrvTest::buttonNamed;

namespace
{
struct Answers
{
    int calls = 0;
    bool last = false;

    std::function<void (bool)> callback()
    {
        return [this] (bool ok) {
            ++calls;
            last = ok;
        };
    }
};

struct ButtonLayoutCase
{
    const char* name;
    const char* abortText;
    juce::Rectangle<int> ok;    // in a 340 x 200 content
    juce::Rectangle<int> abort; // empty: no abort button
};

void PrintTo (const ButtonLayoutCase& c, std::ostream* os) { *os << c.name; }

class InfoWindowButtons : public ::testing::TestWithParam<ButtonLayoutCase>
{
};
} // namespace

TEST_P (InfoWindowButtons, StandWhereTheyBelong)
{
    const auto& expected = GetParam();
    juce::Component::SafePointer<InfoWindow> window (new InfoWindow ("Title", "Message", "OK", expected.abortText, {}));
    ASSERT_NE (window.getComponent(), nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_EQ (window->getContentComponent()->getBounds().getWidth(), 340);
    EXPECT_EQ (window->getContentComponent()->getBounds().getHeight(), 200);

    auto* ok = buttonNamed (window, "ok");
    ASSERT_NE (ok, nullptr);
    EXPECT_EQ (ok->getBounds(), expected.ok);
    EXPECT_EQ (ok->getButtonText(), "OK");

    auto* abort = buttonNamed (window, "abort");
    if (expected.abort.isEmpty())
    {
        EXPECT_EQ (abort, nullptr);
    }
    else
    {
        ASSERT_NE (abort, nullptr);
        EXPECT_EQ (abort->getBounds(), expected.abort);
        EXPECT_EQ (abort->getButtonText(), expected.abortText);
    }
    delete window.getComponent();
}

INSTANTIATE_TEST_SUITE_P (
    Layouts, InfoWindowButtons,
    ::testing::Values (ButtonLayoutCase { "OkOnlyCentred", "", { 131, 156, 78, 24 }, {} },
                       ButtonLayoutCase { "AbortLeftOfOk", "Abort", { 174, 156, 78, 24 }, { 88, 156, 78, 24 } }),
    [] (const auto& layout) { return std::string (layout.param.name); });

TEST (InfoWindow, EachWayOfAnsweringCallsBackOnceAndCloses)
{
    struct Case
    {
        const char* how;
        bool expected;
    };
    for (const auto& c : { Case { "ok", true }, Case { "abort", false }, Case { "close", false } })
    {
        SCOPED_TRACE (c.how);
        Answers answers;
        juce::Component::SafePointer<InfoWindow> window (
            new InfoWindow ("Identify Device", "Blink?", "OK", "Abort", answers.callback()));
        ASSERT_NE (window.getComponent(), nullptr);

        if (juce::String (c.how) == "close")
            window->closeButtonPressed();
        else
            buttonNamed (window, c.how)->triggerClick();
        QrvTest::pumpMessages (50);

        EXPECT_EQ (window.getComponent(), nullptr);
        EXPECT_EQ (answers.calls, 1);
        EXPECT_EQ (answers.last, c.expected);
    }
}

TEST (InfoWindow, WithoutCallbackClosesQuietly)
{
    juce::Component::SafePointer<InfoWindow> window (new InfoWindow ("IP Address", "10.0.0.2", "OK", "", {}));
    buttonNamed (window, "ok")->triggerClick();
    QrvTest::pumpMessages (50);
    EXPECT_EQ (window.getComponent(), nullptr);

    window = new InfoWindow ("IP Address", "10.0.0.2", "OK", "", {});
    window->closeButtonPressed();
    EXPECT_EQ (window.getComponent(), nullptr);
}

// Notices all open at one place: two at once would hide one. As the X
// server (or Windows) shows them: one on the screen at a time, the next when
// the one before is closed, by its OK button or its close button.
TEST (NoticeQueue, ShowsOneNoticeAtATimeInTurn)
{
    const juce::String title ("Settings could not be saved");
    auto onScreen = [&] { return QrvTest::countViewableWindowsTitled (title); };
    auto notice = [&] (const char* message) {
        Service::SettingsFileCheck::Notice n;
        n.title = title;
        n.message = message;
        n.line = message;
        return n;
    };
    auto messageOf = [] (InfoWindow* window) {
        auto* content = window != nullptr ? dynamic_cast<InfoWindowContent*> (window->getContentComponent()) : nullptr;
        return content != nullptr ? content->getMessage() : juce::String();
    };

    // Under wine a closed window is gone only after the display's wait for
    // a window manager (2 s with none), so the next one takes that long.
    constexpr int turnMs = 10000;

    NoticeQueue queue;
    queue.add (notice ("first"));
    queue.add (notice ("second"));
    queue.add (notice ("third"));
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return onScreen() == 1; }, turnMs));
    QrvTest::pumpMessages (300);
    EXPECT_EQ (onScreen(), 1);
    EXPECT_EQ (messageOf (queue.getOpenWindow()), "first");
    EXPECT_EQ (queue.getNumWaiting(), 2);

    // The user closes each; the next is never up beside the one before.
    // (A click is handled later, from the message loop: until then the
    // notice before is the one up.)
    auto nextIsUp = [&] (const char* message) {
        return messageOf (queue.getOpenWindow()) == message && onScreen() == 1;
    };
    juce::Component::SafePointer<InfoWindow> previous (queue.getOpenWindow());
    buttonNamed (previous, "ok")->triggerClick();
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return nextIsUp ("second"); }, turnMs));
    QrvTest::pumpMessages (300);
    EXPECT_EQ (previous.getComponent(), nullptr);
    EXPECT_EQ (onScreen(), 1);
    EXPECT_EQ (messageOf (queue.getOpenWindow()), "second");

    ASSERT_NE (queue.getOpenWindow(), nullptr);
    queue.getOpenWindow()->closeButtonPressed();
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return nextIsUp ("third"); }, turnMs));
    QrvTest::pumpMessages (300);
    EXPECT_EQ (onScreen(), 1);
    EXPECT_EQ (messageOf (queue.getOpenWindow()), "third");
    EXPECT_EQ (queue.getNumWaiting(), 0);

    // A notice added while one is up waits its turn too.
    queue.add (notice ("fourth"));
    QrvTest::pumpMessages (300);
    EXPECT_EQ (onScreen(), 1);
    EXPECT_EQ (messageOf (queue.getOpenWindow()), "third");
    ASSERT_NE (queue.getOpenWindow(), nullptr);
    buttonNamed (queue.getOpenWindow(), "ok")->triggerClick();
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return messageOf (queue.getOpenWindow()) == "fourth"; }, turnMs));
    buttonNamed (queue.getOpenWindow(), "ok")->triggerClick();
    QrvTest::movePointerTo ({ 5, 5 });
    EXPECT_TRUE (QrvTest::pumpUntil ([&] { return onScreen() == 0; }, turnMs));
    EXPECT_EQ (queue.getOpenWindow(), nullptr);
}

// The owner takes the open notice with it and drops those still waiting.
TEST (NoticeQueue, EndsWithItsOwner)
{
    juce::Component::SafePointer<InfoWindow> open;
    {
        NoticeQueue queue;
        Service::SettingsFileCheck::Notice n;
        n.title = "Settings file damaged";
        n.message = "x";
        queue.add (n);
        queue.add (n);
        open = queue.getOpenWindow();
        ASSERT_NE (open.getComponent(), nullptr);
    }
    EXPECT_EQ (open.getComponent(), nullptr);
    QrvTest::movePointerTo ({ 5, 5 });
    EXPECT_TRUE (QrvTest::pumpUntil ([] { return QrvTest::countViewableWindowsTitled ("Settings file damaged") == 0; },
                                     3000));
}

namespace
{
// A window of the queue's, opened with its message, whose owner is `owner`.
NoticeQueue::Window noticeWindow (const char* message, const void* owner, bool asked)
{
    NoticeQueue::Window window;
    window.owner = owner;
    window.asked = asked;
    window.open = [message]() -> juce::Component* { return new InfoWindow ("Notice", message, "OK", "", {}); };
    return window;
}

juce::String openMessage (const NoticeQueue& queue)
{
    auto* window = queue.getOpenWindow();
    auto* content = window != nullptr ? dynamic_cast<InfoWindowContent*> (window->getContentComponent()) : nullptr;
    return content != nullptr ? content->getMessage() : juce::String();
}
} // namespace

// The queue's rules, one case after another: while held only what the user
// asked for opens; an owner's newer window takes the place of its older one,
// waiting or open; a window made hidden by someone else is shown in its
// turn, and on its own when the queue ends before its turn.
TEST (NoticeQueue, HoldOwnersAndMadeWindows)
{
    constexpr int turnMs = 10000;
    const int ownerA = 0, ownerB = 0;
    juce::Component::SafePointer<InfoWindow> made;
    {
        NoticeQueue queue;
        queue.hold (true);
        queue.add (noticeWindow ("held", nullptr, false));
        EXPECT_EQ (queue.getOpen(), nullptr);
        queue.add (noticeWindow ("asked", &ownerA, true));
        EXPECT_EQ (openMessage (queue), "asked");
        EXPECT_TRUE (queue.has (&ownerA));
        EXPECT_FALSE (queue.has (&ownerB));

        // Closed, the held one still waits; released, it opens.
        queue.getOpenWindow()->closeButtonPressed();
        QrvTest::pumpMessages (300);
        EXPECT_EQ (queue.getOpen(), nullptr);
        EXPECT_EQ (queue.getNumWaiting(), 1);
        EXPECT_FALSE (queue.has (&ownerA));
        queue.hold (false);
        EXPECT_EQ (openMessage (queue), "held");

        // B's newer window replaces its waiting one; A's replaces A's open one.
        queue.add (noticeWindow ("B first", &ownerB, true));
        queue.replace (noticeWindow ("B second", &ownerB, true));
        EXPECT_EQ (queue.getNumWaiting(), 1);
        queue.getOpenWindow()->closeButtonPressed();
        ASSERT_TRUE (QrvTest::pumpUntil ([&] { return openMessage (queue) == "B second"; }, turnMs));
        juce::Component::SafePointer<InfoWindow> replaced (queue.getOpenWindow());
        queue.add (noticeWindow ("A waits", &ownerA, true));
        queue.replace (noticeWindow ("B third", &ownerB, true));
        EXPECT_EQ (replaced.getComponent(), nullptr);
        EXPECT_EQ (openMessage (queue), "B third");
        EXPECT_EQ (queue.getNumWaiting(), 1);

        // Someone else's window, hidden until its turn; the queue ends first.
        made = new InfoWindow ("Made", "made elsewhere", "OK", "Cancel", {}, false);
        queue.addMadeWindow (made.getComponent());
        EXPECT_FALSE (made->isVisible());
        EXPECT_TRUE (queue.has (made.getComponent()));
    }
    ASSERT_NE (made.getComponent(), nullptr);
    EXPECT_TRUE (made->isVisible());
    ASSERT_TRUE (QrvTest::pumpUntil ([] { return QrvTest::countViewableWindowsTitled ("Made") == 1; }, turnMs));
    delete made.getComponent();
    QrvTest::movePointerTo ({ 5, 5 });
    EXPECT_TRUE (QrvTest::pumpUntil ([] { return QrvTest::countViewableWindowsTitled ("Notice") == 0; }, turnMs));
}

TEST (InfoWindow, LongMessageStaysInsideItsArea)
{
    // One long paragraph (wrapped by the window) and one of many short lines.
    juce::String paragraph, lines;
    for (int i = 1; i <= 40; ++i)
        paragraph << "word" << i << " ";
    for (int i = 1; i <= 12; ++i)
        lines << "Line " << i << " of a long notice\n";

    for (const auto& message : { paragraph, lines })
    {
        SCOPED_TRACE (message.substring (0, 20));
        juce::Component::SafePointer<InfoWindow> window (new InfoWindow ("Notice", message, "OK", "", {}));
        auto* content = window->getContentComponent();
        const auto shot = content->createComponentSnapshot (content->getLocalBounds());

        auto rowHasText = [&] (int y) {
            for (int x = 0; x < content->getWidth(); ++x)
                if (shot.getPixelAt (x, y).getBrightness() > 0.8f)
                    return true;
            return false;
        };
        // The message area is (24, 28, w - 48, h - 96); the button row starts at h - 44.
        const int areaBottom = 28 + content->getHeight() - 96;
        int rowsWithText = 0;
        for (int y = 28; y < areaBottom; ++y)
            rowsWithText += rowHasText (y) ? 1 : 0;
        EXPECT_GT (rowsWithText, 5 * 10);
        for (int y = areaBottom; y < content->getHeight() - 44; ++y)
            EXPECT_FALSE (rowHasText (y)) << "text at row " << y;
        for (int y = 0; y < 28; ++y)
            EXPECT_FALSE (rowHasText (y)) << "text at row " << y;
        delete window.getComponent();
    }
}

TEST (AboutUs, ShowsVersionSerialLogoAndLink)
{
    juce::Component::SafePointer<AboutUs> window (
        new AboutUs ("About Us", juce::Colour (0xff30514c), "VM20250001", "2.7.2", "Device Serial: "));
    ASSERT_NE (window.getComponent(), nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getName(), "About Us");

    auto* content = dynamic_cast<AboutUsContent*> (window->getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getWidth(), 300);
    EXPECT_EQ (content->getHeight(), 300);
    EXPECT_EQ (content->getVersionLine(), "Version: 2.7.2");
    EXPECT_EQ (content->getSerialLine(), "Device Serial: VM20250001");

    // The embedded logo decodes to its 4:1 picture.
    EXPECT_TRUE (content->getLogo().isValid());
    EXPECT_EQ (content->getLogo().getWidth(), 1200);
    EXPECT_EQ (content->getLogo().getHeight(), 300);

    juce::HyperlinkButton* link = nullptr;
    for (auto* child : content->getChildren())
        if (auto* found = dynamic_cast<juce::HyperlinkButton*> (child))
            link = found;
    ASSERT_NE (link, nullptr);
    EXPECT_EQ (link->getURL().toString (false), juce::String (AboutUsContent::makerSiteUrl));
    EXPECT_FALSE (link->getButtonText().contains ("://"));
    EXPECT_TRUE (juce::String (AboutUsContent::makerSiteUrl).endsWith (link->getButtonText()));
    EXPECT_EQ (link->getBounds(), juce::Rectangle<int> (75, 137, 150, 20));

    auto* close = buttonNamed (content, "new button");
    ASSERT_NE (close, nullptr);
    EXPECT_EQ (close->getButtonText(), "Close");
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (112, 240, 78, 24));

    // Close finds its window and deletes it.
    close->triggerClick();
    QrvTest::pumpMessages (50);
    EXPECT_EQ (window.getComponent(), nullptr);
}

TEST (AboutUs, EmptySerialLeavesTheLabelAndTitleBarCloseDeletes)
{
    juce::Component::SafePointer<AboutUs> window (
        new AboutUs ("About Us", juce::Colour (0xff30514c), "", "2.7.2", "Device Serial: "));
    auto* content = dynamic_cast<AboutUsContent*> (window->getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getSerialLine(), "Device Serial: ");

    window->closeButtonPressed();
    EXPECT_EQ (window.getComponent(), nullptr);
}

TEST (SettingsWindow, HiddenAtFirstAndClosingOnlyHides)
{
    juce::Component page;
    page.setSize (200, 100);
    {
        SettingsWindow window;
        EXPECT_FALSE (window.isVisible());
        EXPECT_EQ (window.getName(), "Settings");
        ASSERT_NE (window.tabs, nullptr);
        EXPECT_EQ (window.getContentComponent(), window.tabs.get());
        EXPECT_EQ (window.tabs->getOrientation(), juce::TabbedButtonBar::TabsAtTop);

        window.tabs->addTab ("Device Settings", juce::Colour (0xff555555), &page, false);
        window.setBounds (100, 100, 400, 300);
        window.setVisible (true);

        window.closeButtonPressed();
        EXPECT_FALSE (window.isVisible());

        window.setVisible (true);
        EXPECT_TRUE (window.isVisible());
        ASSERT_EQ (window.tabs->getNumTabs(), 1);
        EXPECT_EQ (window.tabs->getTabNames()[0], "Device Settings");
        EXPECT_EQ (window.tabs->getTabContentComponent (0), &page);
    }
    // The page was shown, not owned: it outlives the window.
    EXPECT_EQ (page.getParentComponent(), nullptr);
}
