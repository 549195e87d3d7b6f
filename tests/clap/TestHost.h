#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ClapAbi.h"

namespace QrvClapTest
{
// A CLAP host's main-thread side: it offers the extensions a Linux host
// offers (which of the event-loop ones is up to the test), records what the
// plug-in asks of it and runs a main loop that watches the plug-in's file
// descriptors, calls its timers and answers its callback requests.
class TestHost
{
public:
    struct Options
    {
        bool fdSupport = true;
        bool timerSupport = true;
    };

    TestHost();
    explicit TestHost (Options options);

    const clap_host* clapHost() const { return &host; }

    // The plug-in the loop calls back; set once it is created.
    void attach (const clap_plugin* plugin);

    // Runs the main loop for the given time.
    void pump (int milliseconds);
    // Runs the main loop until the condition holds or the time is up.
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds);

    size_t registeredFdCount() const { return fds.size(); }
    // Whether a plug-in here hands its event loop to the host (descriptors
    // and a timer to run): on Windows the host's own message loop carries
    // JUCE's messages, so there is nothing to hand over.
    static bool loopIsHandedToTheHost();
    size_t registeredTimerCount() const { return timers.size(); }
    bool isCallbackPending() const { return callbackPending.load(); }
    int takeFlushRequests() { return flushRequests.exchange (0); }

    int fdDispatches = 0;
    int timerDispatches = 0;
    int valueRescans = 0;
    int stateDirtyMarks = 0;
    bool misuse = false; // a call the CLAP rules forbid
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
    std::vector<std::string> logMessages;

private:
    struct Timer
    {
        uint32_t periodMs;
        int64_t dueMs;
    };

    static TestHost& of (const clap_host* host);
    static const void* getExtension (const clap_host* host, const char* id);
    static void requestRestart (const clap_host*) {}
    static void requestProcess (const clap_host*) {}
    static void requestCallback (const clap_host* host);

    void runDueTimers();
    void waitForFds (int timeoutMs);

    clap_host host {};
    Options options;
    std::thread::id mainThread;
    const clap_plugin* plugin = nullptr;
    const clap_plugin_timer_support* pluginTimers = nullptr;
    const clap_plugin_posix_fd_support* pluginFds = nullptr;

    std::map<int, uint32_t> fds;
    std::map<clap_id, Timer> timers;
    clap_id nextTimerId = 1;
    std::atomic<bool> callbackPending { false };
    std::atomic<int> flushRequests { 0 };

    // The host's extension functions and tables.
    struct Callbacks;
};
} // namespace QrvClapTest
