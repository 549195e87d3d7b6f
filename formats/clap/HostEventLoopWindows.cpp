// The event loop on Windows: JUCE's messages travel as window messages of a
// hidden window made on the host's main thread (where the first instance
// started JUCE), so the host's own message loop dispatches them, editor or
// not. There is nothing to hand over and nothing to drive.
#include "HostEventLoop.h"

namespace QRV::Clap
{
class HostEventLoop::JuceLoopAccess
{
};

HostEventLoop::HostEventLoop() : juceLoop (std::make_unique<JuceLoopAccess>()) {}

HostEventLoop::~HostEventLoop() = default;

void HostEventLoop::attach (const HostExtensions&) {}

void HostEventLoop::detach (const HostExtensions&) {}

void HostEventLoop::onFd (int) {}

void HostEventLoop::onTimer() {}

void HostEventLoop::drive (const HostExtensions&) {}

void HostEventLoop::release() {}

void HostEventLoop::registerFds() {}

void HostEventLoop::unregisterFds() {}

void HostEventLoop::fdCallbacksChanged() {}
} // namespace QRV::Clap
