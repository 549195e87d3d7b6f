// The desktop opener through its own interface: what it hands to xdg-open,
// how it tells the outcome, and that it leaves nothing in the process table
// for this process to reap (Linux); what the shell says about a folder that
// is not there (both sides).
#include "platform/DesktopOpener.h"

#include "support/ChildProcesses.h"
#include "support/FakeXdgOpen.h"
#include "support/Polling.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
using QRV::Platform::DesktopOpener;
using Kind = QrvTest::FakeXdgOpen::Kind;

std::set<int> childPids()
{
    std::set<int> pids;
    for (const auto& child : QrvTest::childProcesses())
        pids.insert (child.pid);
    return pids;
}

DesktopOpener::Outcome outcomeOf (DesktopOpener& opener, int timeoutMs)
{
    QrvTest::waitUntil ([&] { return opener.poll() != DesktopOpener::Outcome::pending; }, timeoutMs);
    return opener.poll();
}

std::string nameOf (DesktopOpener::Outcome outcome)
{
    return outcome == DesktopOpener::Outcome::opened   ? "opened"
           : outcome == DesktopOpener::Outcome::failed ? "failed"
                                                       : "pending";
}
} // namespace

// Each ending of xdg-open, with a target a shell would have read as
// commands: it arrives as one argument, unchanged; the outcome follows how
// xdg-open ended; no child of this process is left, dead or alive.
TEST (DesktopOpener, TellsHowXdgOpenEndedAndLeavesNoChild)
{
    struct Case
    {
        Kind kind;
        DesktopOpener::Outcome expected;
        bool runs;
    };
    const Case cases[] { { Kind::opens, DesktopOpener::Outcome::opened, true },
                         { Kind::fails, DesktopOpener::Outcome::failed, true },
                         { Kind::lingers, DesktopOpener::Outcome::opened, true },
                         { Kind::missing, DesktopOpener::Outcome::failed, false } };

    QrvTest::TemporaryHome home ("qrv-opener \"$(touch injected)\" `id`");
    const auto target = home.folder.getChildFile ("a folder; with 'quotes' & $HOME").getFullPathName();
    const auto before = childPids();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (QrvTest::FakeXdgOpen::nameOf (c.kind));
        QrvTest::FakeXdgOpen xdgOpen (home.folder, c.kind);

        DesktopOpener opener (target);
        // The middle process is reaped before the constructor returns.
        EXPECT_EQ (childPids(), before);
        EXPECT_EQ (nameOf (outcomeOf (opener, 10000)), nameOf (c.expected));

        EXPECT_EQ (xdgOpen.calls(), c.runs ? juce::StringArray (target) : juce::StringArray());
        EXPECT_EQ (childPids(), before);
        EXPECT_EQ (QrvTest::unreapedChildren(), std::vector<std::string>());
    }
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("injected").exists());
}

// An owner that lets go while xdg-open still runs (a browser it started in
// front) hears nothing more, and nothing is left for it to reap when the
// opener ends later.
TEST (DesktopOpener, OwnerGoneBeforeTheOpenerEndsLeavesNothingBehind)
{
    QrvTest::TemporaryHome home ("qrv-opener-gone");
    QrvTest::FakeXdgOpen xdgOpen (home.folder, Kind::lingers);
    const auto before = childPids();
    {
        DesktopOpener opener ("https://www.quorvane.com");
        EXPECT_EQ (nameOf (opener.poll()), nameOf (DesktopOpener::Outcome::pending));
    }
    ASSERT_TRUE (QrvTest::waitUntil ([&] { return xdgOpen.calls().size() == 1; }, 5000));
    QrvTest::waitUntil ([] { return false; }, 2500, 100); // past the opener's end
    EXPECT_EQ (childPids(), before);
    EXPECT_EQ (QrvTest::unreapedChildren(), std::vector<std::string>());
}

// A folder that is not there opens nothing: the shell says so on Windows,
// xdg-open (or its absence) on Linux.
TEST (DesktopOpener, FolderThatIsNotThereIsNotOpened)
{
    QrvTest::TemporaryHome home ("qrv-opener-none");
    const auto missing = home.folder.getChildFile ("not there").getChildFile ("either");
    ASSERT_FALSE (missing.exists());

    DesktopOpener opener (missing.getFullPathName());
    EXPECT_EQ (nameOf (outcomeOf (opener, 10000)), nameOf (DesktopOpener::Outcome::failed));
    EXPECT_EQ (QrvTest::unreapedChildren(), std::vector<std::string>());
}
