// The editor embedded in a host window, with each way a host can
// (or can't) run the plug-in's event loop.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ClapInstance.h"
#include "ClapModule.h"
#include "TestHost.h"
#include "ParentWindow.h"

using namespace QrvClapTest;

namespace
{
// Ten seconds for any wait on the host's loop or the window system.
constexpr int patienceMs = 10000;

// Which of the two ways into its loop the test host offers the plug-in: watching file descriptors,
// or running timers.
struct LoopCase
{
    const char* name;
    bool fds;
    bool timers;
};

void PrintTo (const LoopCase& c, std::ostream* os) { *os << c.name; }

// Every combination, including a host that offers neither, where JUCE's own thread must keep
// running.
const LoopCase loopCases[] {
    { "FdsAndTimers", true, true },
    { "FdsOnly", true, false },
    { "TimersOnly", false, true },
    { "NeitherJuceThreadRuns", false, false },
};

// The parent in the form set_parent takes.
clap_window windowFor (const ParentWindow& parent) { return parent.clapWindow(); }
} // namespace

class ClapGui : public ::testing::TestWithParam<LoopCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (module.isLoaded()) << module.getError();
        // Without a display the parent window cannot open, and the test stops here.
        ASSERT_TRUE (parent.isOpen()) << "no display";
        instance = std::make_unique<ClapInstance> (module, host);
        ASSERT_TRUE (instance->isReady());
        ASSERT_NE (instance->gui, nullptr);
        gui = instance->gui;
        plugin = instance->plugin;
    }

    void TearDown() override { instance.reset(); }

    // What the plug-in hands the host to run, where it hands the loop over.
    bool hostWatchesFds() const { return GetParam().fds && TestHost::loopIsHandedToTheHost(); }
    // Expected only when this host offers timers and this build hands its loop to the host at all.
    bool hostRunsTimers() const { return GetParam().timers && TestHost::loopIsHandedToTheHost(); }
    // True when the host's loop should be carrying JUCE's events by either way.
    bool hostDrives() const { return hostWatchesFds() || hostRunsTimers(); }

    // Pumps until the parent has exactly one child and returns it, or 0 when none came; the
    // callers assert it is not 0.
    unsigned long embeddedWindow()
    {
        EXPECT_TRUE (host.pumpUntil ([this] { return parent.children().size() == 1; }, patienceMs));
        const auto children = parent.children();
        return children.empty() ? 0 : children.front();
    }

    // The full sequence a host follows: create, scale 1, embed, show, and then wait until the
    // window system shows the child.
    void openShown()
    {
        ASSERT_TRUE (gui->create (plugin, ParentWindow::api(), false));
        ASSERT_TRUE (gui->set_scale (plugin, 1.0));
        const auto window = windowFor (parent);
        ASSERT_TRUE (gui->set_parent (plugin, &window));
        ASSERT_TRUE (gui->show (plugin));
        // Kept for the checks that follow on its visibility and size.
        child = embeddedWindow();
        ASSERT_NE (child, 0u);
        ASSERT_TRUE (host.pumpUntil ([this] { return parent.isViewable (child); }, patienceMs));
    }

    ClapModule module { QRV_CLAP_BINARY };
    // The host offers the plug-in only the ways this case names.
    TestHost host { TestHost::Options { GetParam().fds, GetParam().timers } };
    // A parent of 1800 by 1200 pixels for the editor to embed into.
    ParentWindow parent { 1800, 1200 };
    std::unique_ptr<ClapInstance> instance;
    const clap_plugin_gui* gui = nullptr;
    const clap_plugin* plugin = nullptr;
    // The embedded editor's window, 0 until one is found.
    unsigned long child = 0;
};

TEST_P (ClapGui, OffersEmbeddedNativeWindowsOnly)
{
    // Embedded windows of the parent's kind are accepted, floating ones and other kinds of windows
    // are not.
    EXPECT_TRUE (gui->is_api_supported (plugin, ParentWindow::api(), false));
    EXPECT_FALSE (gui->is_api_supported (plugin, ParentWindow::api(), true));
    EXPECT_FALSE (gui->is_api_supported (plugin, "wayland", false));

    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE (gui->get_preferred_api (plugin, &api, &floating));
    EXPECT_STREQ (api, ParentWindow::api());
    EXPECT_FALSE (floating);
    // Asked for a floating window, create refuses.
    EXPECT_FALSE (gui->create (plugin, ParentWindow::api(), true));
}

TEST_P (ClapGui, CreatesEmbedsShowsHidesAndDestroys)
{
    ASSERT_TRUE (gui->create (plugin, ParentWindow::api(), false));
    // A second create while one editor exists is refused.
    EXPECT_FALSE (gui->create (plugin, ParentWindow::api(), false)) << "a second editor";
    ASSERT_TRUE (gui->set_scale (plugin, 1.0));

    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (plugin, &width, &height));
    EXPECT_GT (width, 0u);
    EXPECT_GT (height, 0u);

    const auto window = windowFor (parent);
    ASSERT_TRUE (gui->set_parent (plugin, &window));
    child = embeddedWindow();
    ASSERT_NE (child, 0u);
    // Embedded but not yet shown: only show() may make it visible.
    EXPECT_FALSE (parent.isViewable (child)) << "shown before show()";

    ASSERT_TRUE (gui->show (plugin));
    ASSERT_TRUE (host.pumpUntil ([this] { return parent.isViewable (child); }, patienceMs));
    // The child's real size matches what get_size reported.
    EXPECT_EQ (parent.sizeOf (child), std::make_pair (int (width), int (height)));

    // While the editor is open, the host's loop carries JUCE's events.
    EXPECT_EQ (host.registeredFdCount() > 0, hostWatchesFds());
    // Exactly one timer when the host runs timers, and none otherwise.
    EXPECT_EQ (host.registeredTimerCount(), hostRunsTimers() ? 1u : 0u);
    // When the host drives, at least one of its descriptor or timer dispatches has to run.
    if (hostDrives())
        EXPECT_TRUE (host.pumpUntil ([this] { return host.fdDispatches + host.timerDispatches > 0; }, patienceMs));

    ASSERT_TRUE (gui->hide (plugin));
    EXPECT_TRUE (host.pumpUntil ([this] { return ! parent.isViewable (child); }, patienceMs));

    gui->destroy (plugin);
    // Destroying the editor removes the child window.
    EXPECT_TRUE (host.pumpUntil ([this] { return parent.children().empty(); }, patienceMs));
    // Every descriptor and timer registered with the host is gone again.
    EXPECT_EQ (host.registeredFdCount(), 0u);
    EXPECT_EQ (host.registeredTimerCount(), 0u);
    // The host saw no call made against its rules.
    EXPECT_FALSE (host.misuse);
}

TEST_P (ClapGui, ResizesWithinTheEditorsLimits)
{
    openShown();

    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (plugin, &width, &height));

    // Smaller than the start: a larger size may be cut to the screen, which
    // holds the windows of other programs too and is not the editor's own.
    // Narrower in proportion than lower, so the kept aspect ratio takes the
    // width from the height, as a host dragging the bottom edge has it.
    uint32_t wantedWidth = width - width / 4, wantedHeight = height - height / 8;
    // When the editor can't resize, a new size is refused but the current size is still accepted.
    if (! gui->can_resize (plugin))
    {
        EXPECT_FALSE (gui->set_size (plugin, wantedWidth, wantedHeight));
        EXPECT_TRUE (gui->set_size (plugin, width, height));
        return;
    }

    clap_gui_resize_hints hints {};
    ASSERT_TRUE (gui->get_resize_hints (plugin, &hints));
    EXPECT_TRUE (hints.can_resize_horizontally || hints.can_resize_vertically);

    // With a start of 800 by 600, the asked size is 600 by 525; adjust_size may change that to one
    // the editor takes.
    ASSERT_TRUE (gui->adjust_size (plugin, &wantedWidth, &wantedHeight));
    ASSERT_TRUE (gui->set_size (plugin, wantedWidth, wantedHeight));

    uint32_t newWidth = 0, newHeight = 0;
    ASSERT_TRUE (gui->get_size (plugin, &newWidth, &newHeight));
    // set_size kept the adjusted size exactly.
    EXPECT_EQ (newWidth, wantedWidth);
    EXPECT_EQ (newHeight, wantedHeight);
    // The child window itself follows, once the window system has caught up.
    EXPECT_TRUE (host.pumpUntil ([&] { return parent.sizeOf (child) == std::make_pair (int (newWidth), int (newHeight)); },
                                 patienceMs));

    // A size the editor can't take is brought within its limits.
    uint32_t tinyWidth = 1, tinyHeight = 1;
    // Even 1 by 1 is accepted by adjust_size and comes back at least 1 by 1.
    ASSERT_TRUE (gui->adjust_size (plugin, &tinyWidth, &tinyHeight));
    EXPECT_GE (tinyWidth, 1u);
    EXPECT_GE (tinyHeight, 1u);

    gui->destroy (plugin);
}

TEST_P (ClapGui, ScaleEnlargesTheEditor)
{
    ASSERT_TRUE (gui->create (plugin, ParentWindow::api(), false));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (plugin, &width, &height));

    // At scale 2 the reported size doubles, within 2 pixels of rounding.
    ASSERT_TRUE (gui->set_scale (plugin, 2.0));
    uint32_t scaledWidth = 0, scaledHeight = 0;
    ASSERT_TRUE (gui->get_size (plugin, &scaledWidth, &scaledHeight));
    EXPECT_NEAR (scaledWidth, 2 * width, 2);
    EXPECT_NEAR (scaledHeight, 2 * height, 2);
    // A scale of 0 is refused.
    EXPECT_FALSE (gui->set_scale (plugin, 0.0));
    gui->destroy (plugin);
}

TEST_P (ClapGui, OpensAgainAfterClosing)
{
    // Two full rounds, so a second editor opens after the first is gone.
    for (int round = 0; round < 2; ++round)
    {
        openShown();
        gui->destroy (plugin);
        EXPECT_TRUE (host.pumpUntil ([this] { return parent.children().empty(); }, patienceMs));
    }
    // No descriptors are left registered after the second close.
    EXPECT_EQ (host.registeredFdCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P (EventLoops, ClapGui, ::testing::ValuesIn (loopCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
// Two editors in two instances: the first one's host drives the loop, and
// hands it over when that editor closes.
TEST (ClapGuiHandOver, SecondHostTakesOverTheLoop)
{
    // Both instances come from one loaded module, so they share one message loop.
    ClapModule module (QRV_CLAP_BINARY);
    ASSERT_TRUE (module.isLoaded()) << module.getError();

    TestHost firstHost, secondHost;
    ClapInstance first (module, firstHost), second (module, secondHost);
    ASSERT_TRUE (first.isReady() && second.isReady());

    ASSERT_TRUE (first.gui->create (first.plugin, ParentWindow::api(), false));
    ASSERT_TRUE (second.gui->create (second.plugin, ParentWindow::api(), false));
    // Whether this build hands its loop to a host; the expectations follow it.
    const bool handed = TestHost::loopIsHandedToTheHost();
    // While both editors are open, only the first host carries the loop.
    EXPECT_EQ (firstHost.registeredFdCount() > 0, handed);
    EXPECT_EQ (secondHost.registeredFdCount(), 0u);

    first.gui->destroy (first.plugin);
    EXPECT_EQ (firstHost.registeredFdCount(), 0u);
    EXPECT_EQ (firstHost.registeredTimerCount(), 0u);
    // When the first editor closes, the second host takes over, with one timer if it runs any.
    EXPECT_EQ (secondHost.registeredFdCount() > 0, handed);
    EXPECT_EQ (secondHost.registeredTimerCount(), handed ? 1u : 0u);

    second.gui->destroy (second.plugin);
    // After the last close, neither host has anything registered.
    EXPECT_EQ (secondHost.registeredFdCount(), 0u);
    EXPECT_EQ (secondHost.registeredTimerCount(), 0u);
}
