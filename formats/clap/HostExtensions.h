#pragma once

#include "ClapAbi.h"

namespace QRV::Clap
{
// The host and the extensions it offers, looked up once when the plug-in is
// initialised. Any of the extensions may be missing.
struct HostExtensions
{
    const clap_host* host = nullptr;
    const clap_host_log* log = nullptr;
    const clap_host_params* params = nullptr;
    const clap_host_state* state = nullptr;
    const clap_host_latency* latency = nullptr;
    const clap_host_gui* gui = nullptr;
    const clap_host_timer_support* timers = nullptr;
    const clap_host_posix_fd_support* fds = nullptr;

    static HostExtensions query (const clap_host& host);

    // True when the host can run JUCE's message loop: it watches file
    // descriptors or calls timers for us on its main thread.
    bool canDriveEventLoop() const;

    void logMessage (int32_t severity, const char* message) const;
    void requestCallback() const;
    void requestFlush() const;
    void requestResize (uint32_t width, uint32_t height) const;
    void rescanParameterValues() const;
    void markStateDirty() const;
    void latencyChanged() const;
};
} // namespace QRV::Clap
