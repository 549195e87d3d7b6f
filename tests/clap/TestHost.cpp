/*
 * Implements the test host's CLAP callbacks and its main loop. Each static callback finds its
 * TestHost through host_data, counts or records what the plug-in asked for, and sets misuse when a
 * main-thread call comes from another thread. getExtension hands out fixed tables of these
 * functions and holds back timer and descriptor support when Options turn them off. attach must
 * come after the plug-in exists and before pump, which answers callback requests, runs due timers
 * and waits on descriptors in slices of at most 10 ms.
 */
#include "TestHost.h"

#include "../support/Polling.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace QrvClapTest
{
namespace
{
    // Monotonic milliseconds; timer due times and pump deadlines are all compared on this clock.
    int64_t nowMs()
    {
        using namespace std::chrono;
        return duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count();
    }
}

// Each function finds its TestHost through host_data.
struct TestHost::Callbacks
{
    static void log (const clap_host* host, int32_t, const char* message)
    {
        // A null message is logged as an empty string.
        of (host).logMessages.emplace_back (message != nullptr ? message : "");
    }

    static bool isMainThread (const clap_host* host) { return std::this_thread::get_id() == of (host).mainThread; }
    // Any thread other than the one that built the host counts as the audio thread.
    static bool isAudioThread (const clap_host* host) { return ! isMainThread (host); }

    static void rescan (const clap_host* host, uint32_t flags)
    {
        auto& self = of (host);
        // Nothing in these callbacks clears misuse once it is set.
        self.misuse |= ! isMainThread (host);
        // Only rescans that ask for values are counted; other flags are accepted without a trace.
        if ((flags & CLAP_PARAM_RESCAN_VALUES) != 0)
            ++self.valueRescans;
    }

    static void clear (const clap_host*, clap_id, uint32_t) {}

    static void requestFlush (const clap_host* host) { ++of (host).flushRequests; }

    static void markDirty (const clap_host* host) { ++of (host).stateDirtyMarks; }

    static void latencyChanged (const clap_host*) {}

    static void resizeHintsChanged (const clap_host*) {}

    static bool requestResize (const clap_host* host, uint32_t width, uint32_t height)
    {
        of (host).resizeRequests.emplace_back (width, height);
        return true;
    }

    // Show and hide requests are always refused.
    static bool requestShow (const clap_host*) { return false; }
    static bool requestHide (const clap_host*) { return false; }
    static void closed (const clap_host*, bool) {}

    static bool registerTimer (const clap_host* host, uint32_t periodMs, clap_id* timerId)
    {
        auto& self = of (host);
        // A null timerId is misuse and fails; otherwise ids count up from 1 and are not handed out
        // twice.
        self.misuse |= ! isMainThread (host) || timerId == nullptr;
        if (timerId == nullptr)
            return false;

        *timerId = self.nextTimerId++;
        // The stored period is at least 1 ms, while the first due time uses the requested one: a 0
        // ms timer is due at once and then every 1 ms, a 50 ms timer first comes due 50 ms from
        // now.
        self.timers[*timerId] = { std::max<uint32_t> (periodMs, 1), nowMs() + periodMs };
        return true;
    }

    static bool unregisterTimer (const clap_host* host, clap_id timerId)
    {
        auto& self = of (host);
        self.misuse |= ! isMainThread (host);
        // True only when the id was registered, so a second unregister of the same id returns
        // false.
        return self.timers.erase (timerId) == 1;
    }

    static bool registerFd (const clap_host* host, int fd, uint32_t flags)
    {
        auto& self = of (host);
        // Registering a descriptor twice is flagged as misuse, yet the new flags replace the old
        // ones and the call succeeds.
        self.misuse |= ! isMainThread (host) || self.fds.count (fd) != 0;
        self.fds[fd] = flags;
        return true;
    }

    static bool modifyFd (const clap_host* host, int fd, uint32_t flags)
    {
        auto& self = of (host);
        // Unknown descriptors are refused; this call has no thread check.
        if (self.fds.count (fd) == 0)
            return false;

        self.fds[fd] = flags;
        return true;
    }

    static bool unregisterFd (const clap_host* host, int fd)
    {
        auto& self = of (host);
        self.misuse |= ! isMainThread (host);
        return self.fds.erase (fd) == 1;
    }

    static const clap_host_log logExtension;
    static const clap_host_thread_check threadCheck;
    static const clap_host_params paramsExtension;
    static const clap_host_state stateExtension;
    static const clap_host_latency latencyExtension;
    static const clap_host_gui guiExtension;
    static const clap_host_timer_support timerExtension;
    static const clap_host_posix_fd_support fdExtension;
};

const clap_host_log TestHost::Callbacks::logExtension { log };
const clap_host_thread_check TestHost::Callbacks::threadCheck { isMainThread, isAudioThread };
const clap_host_params TestHost::Callbacks::paramsExtension { rescan, clear, requestFlush };
const clap_host_state TestHost::Callbacks::stateExtension { markDirty };
const clap_host_latency TestHost::Callbacks::latencyExtension { latencyChanged };
const clap_host_gui TestHost::Callbacks::guiExtension { resizeHintsChanged, requestResize, requestShow, requestHide, closed };
const clap_host_timer_support TestHost::Callbacks::timerExtension { registerTimer, unregisterTimer };
const clap_host_posix_fd_support TestHost::Callbacks::fdExtension { registerFd, modifyFd, unregisterFd };

//==============================================================================
TestHost::TestHost() : TestHost (Options { true, true }) {}

// The constructing thread becomes the main thread that every thread check compares against.
TestHost::TestHost (Options hostOptions) : options (hostOptions), mainThread (std::this_thread::get_id())
{
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "Velmorav2 test host";
    host.vendor = "Quorvane";
    host.url = "";
    host.version = "1";
    host.get_extension = getExtension;
    host.request_restart = requestRestart;
    host.request_process = requestProcess;
    host.request_callback = requestCallback;
}

TestHost& TestHost::of (const clap_host* host)
{
    return *static_cast<TestHost*> (host->host_data);
}

const void* TestHost::getExtension (const clap_host* host, const char* id)
{
    const auto& self = of (host);
    const auto is = [id] (const char* wanted) { return std::strcmp (id, wanted) == 0; };

    if (is (CLAP_EXT_LOG))
        return &Callbacks::logExtension;
    if (is (CLAP_EXT_THREAD_CHECK))
        return &Callbacks::threadCheck;
    if (is (CLAP_EXT_PARAMS))
        return &Callbacks::paramsExtension;
    if (is (CLAP_EXT_STATE))
        return &Callbacks::stateExtension;
    if (is (CLAP_EXT_LATENCY))
        return &Callbacks::latencyExtension;
    if (is (CLAP_EXT_GUI))
        return &Callbacks::guiExtension;
    // With the option off, the plug-in is told that the extension does not exist.
    if (is (CLAP_EXT_TIMER_SUPPORT))
        return self.options.timerSupport ? &Callbacks::timerExtension : nullptr;
    if (is (CLAP_EXT_POSIX_FD_SUPPORT))
        return self.options.fdSupport ? &Callbacks::fdExtension : nullptr;
    return nullptr;
}

void TestHost::requestCallback (const clap_host* host)
{
    // Only a flag is set, so this may be called from any thread; pump answers it with a single
    // on_main_thread call, however many requests came in between.
    of (host).callbackPending.store (true);
}

void TestHost::attach (const clap_plugin* pluginToCall)
{
    plugin = pluginToCall;
    // Either may be null; timers and descriptors the plug-in registers are then kept but never
    // dispatched.
    pluginTimers = static_cast<const clap_plugin_timer_support*> (plugin->get_extension (plugin, CLAP_EXT_TIMER_SUPPORT));
    pluginFds = static_cast<const clap_plugin_posix_fd_support*> (plugin->get_extension (plugin, CLAP_EXT_POSIX_FD_SUPPORT));
}

//==============================================================================
void TestHost::pump (int milliseconds)
{
    // do-while: even a 0 ms pump makes one pass.
    const auto deadline = nowMs() + milliseconds;
    do
    {
        // exchange clears the flag before the call, so a request made during on_main_thread is
        // answered on the next pass.
        if (plugin != nullptr && callbackPending.exchange (false))
            plugin->on_main_thread (plugin);

        runDueTimers();

        auto wait = deadline - nowMs();
        for (const auto& [id, timer] : timers)
            wait = std::min (wait, timer.dueMs - nowMs());

        // The wait ends at the deadline or at the next timer, whichever comes first, clamped to
        // 0..10 ms: with 30 ms left and a timer due in 4 ms it waits 4 ms, and an overdue timer
        // gives a negative wait, hence 0.
        waitForFds (static_cast<int> (std::clamp<int64_t> (wait, 0, 10)));
    } while (nowMs() < deadline);
}

bool TestHost::pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    // Pumps 5 ms at a time between checks of the condition.
    return QrvTest::pollUntil (condition, timeoutMilliseconds, [this] { pump (5); });
}

void TestHost::runDueTimers()
{
    // Timers may come and go inside a callback: work on a copy of the ids.
    std::vector<clap_id> due;
    const auto now = nowMs();
    for (auto& [id, timer] : timers)
        if (timer.dueMs <= now)
        {
            due.push_back (id);
            // Rescheduled from now rather than from the old due time, so a late pass fires a timer
            // once instead of catching up on every missed period.
            timer.dueMs = now + timer.periodMs;
        }

    for (const auto id : due)
        if (timers.count (id) != 0 && pluginTimers != nullptr)
        {
            ++timerDispatches;
            pluginTimers->on_timer (plugin, id);
        }
}

} // namespace QrvClapTest
