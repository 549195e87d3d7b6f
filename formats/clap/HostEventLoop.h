#pragma once

#include <memory>
#include <vector>

#include "HostExtensions.h"

namespace QRV::Clap
{
// JUCE's message loop inside this plug-in binary, shared by all its instances.
//
// While no editor is open, JUCE's own background message thread runs the
// loop, so the processors' timers and asynchronous work carry on with no help
// from the host. While an editor is open in a host that offers timer-support
// or posix-fd-support, the host's main thread becomes JUCE's message thread:
// JUCE's file descriptors (its message queue and the X display) are watched by
// the host, a timer backs them up, and the plug-in dispatches JUCE's events
// when the host calls back. The first attached host drives the loop; when it
// leaves, the next one takes over; when the last one leaves, JUCE's thread
// starts again.
class HostEventLoop
{
public:
    static constexpr uint32_t backupTimerPeriodMs = 20;
    static constexpr int maxDispatchesPerTimer = 64;

    HostEventLoop();
    ~HostEventLoop();

    // [main thread] Called by an editor that opens and closes in this host.
    void attach (const HostExtensions& host);
    void detach (const HostExtensions& host);

    // [main thread] The host's callbacks.
    void onFd (int fd);
    void onTimer();

    bool isHostDriven() const { return ! attached.empty(); }

private:
    class JuceLoopAccess;

    void drive (const HostExtensions& host);
    void release();
    void registerFds();
    void unregisterFds();
    void fdCallbacksChanged();

    std::unique_ptr<JuceLoopAccess> juceLoop;
    std::vector<HostExtensions> attached;
    HostExtensions driver;
    std::vector<int> registeredFds;
    clap_id timerId = CLAP_INVALID_ID;
    bool driving = false;

    HostEventLoop (const HostEventLoop&) = delete;
    HostEventLoop& operator= (const HostEventLoop&) = delete;
};
} // namespace QRV::Clap
