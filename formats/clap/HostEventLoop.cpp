// JUCE's X11 declarations are needed for its plug-in message thread only.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include "HostEventLoop.h"

namespace QRV::Clap
{
// What the loop needs of JUCE's internals, kept to this file: JUCE's plug-in
// message thread (one per binary, shared with every instance), its file
// descriptors and their dispatch.
class HostEventLoop::JuceLoopAccess : private juce::LinuxEventLoopInternal::Listener
{
public:
    explicit JuceLoopAccess (HostEventLoop& loopOwner) : owner (loopOwner)
    {
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
    }

    ~JuceLoopAccess() override { juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this); }

    void handToCurrentThread()
    {
        if (messageThread->isRunning())
            messageThread->stop();

        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }

    void handBackToJuceThread()
    {
        if (! messageThread->isRunning())
            messageThread->start();
    }

    static bool isMessageThread() { return juce::MessageManager::getInstance()->isThisTheMessageThread(); }

    static std::vector<int> fds() { return juce::LinuxEventLoopInternal::getRegisteredFds(); }

    static void dispatchFd (int fd) { juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd); }

    // Bounded, so that a stream of messages can't keep the host's thread.
    static void dispatchPending (int maxDispatches)
    {
        for (int i = 0; i < maxDispatches && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }
    }

private:
    void fdCallbacksChanged() override { owner.fdCallbacksChanged(); }

    HostEventLoop& owner;
    juce::SharedResourcePointer<juce::MessageThread> messageThread;
};

//==============================================================================
HostEventLoop::HostEventLoop() : juceLoop (std::make_unique<JuceLoopAccess> (*this)) {}

HostEventLoop::~HostEventLoop()
{
    if (driving)
        release();

    attached.clear();
    juceLoop->handBackToJuceThread();
}

void HostEventLoop::attach (const HostExtensions& host)
{
    if (! host.canDriveEventLoop())
        return;

    if (attached.empty())
        juceLoop->handToCurrentThread();

    attached.push_back (host);

    if (! driving)
        drive (attached.front());
}

void HostEventLoop::detach (const HostExtensions& host)
{
    const auto found = std::find_if (attached.begin(), attached.end(),
                                     [&host] (const HostExtensions& entry) { return entry.host == host.host; });
    if (found == attached.end())
        return;

    const bool wasDriver = found == attached.begin();
    attached.erase (found);

    if (! wasDriver)
        return;

    release();

    if (attached.empty())
        juceLoop->handBackToJuceThread();
    else
        drive (attached.front());
}

void HostEventLoop::onFd (int fd)
{
    // A host may still deliver a call it had queued before the loop went back
    // to JUCE's thread; that thread dispatches on its own then.
    if (JuceLoopAccess::isMessageThread())
        JuceLoopAccess::dispatchFd (fd);
}

void HostEventLoop::onTimer()
{
    if (JuceLoopAccess::isMessageThread())
        JuceLoopAccess::dispatchPending (maxDispatchesPerTimer);
}

void HostEventLoop::drive (const HostExtensions& host)
{
    driver = host;
    driving = true;
    registerFds();

    if (driver.timers != nullptr && ! driver.timers->register_timer (driver.host, backupTimerPeriodMs, &timerId))
        timerId = CLAP_INVALID_ID;
}

void HostEventLoop::release()
{
    unregisterFds();

    if (timerId != CLAP_INVALID_ID && driver.timers != nullptr)
        driver.timers->unregister_timer (driver.host, timerId);

    timerId = CLAP_INVALID_ID;
    driving = false;
    driver = {};
}

void HostEventLoop::registerFds()
{
    if (driver.fds == nullptr)
        return;

    for (const auto fd : JuceLoopAccess::fds())
        if (driver.fds->register_fd (driver.host, fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR))
            registeredFds.push_back (fd);
}

void HostEventLoop::unregisterFds()
{
    for (const auto fd : registeredFds)
        driver.fds->unregister_fd (driver.host, fd);

    registeredFds.clear();
}

void HostEventLoop::fdCallbacksChanged()
{
    // There is no telling which descriptor came or went: register them afresh.
    if (driving)
    {
        unregisterFds();
        registerFds();
    }
}
} // namespace QRV::Clap
