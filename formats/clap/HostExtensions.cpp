/*
 * Looks up each host extension once through the host's get_extension and wraps each host callback,
 * so that a missing extension or function pointer turns the call into nothing. query fills every
 * field, and canDriveEventLoop reports whether the host can take over JUCE's event loop.
 */
#include "HostExtensions.h"

namespace QRV::Clap
{
namespace
{
    // Returns null when the host has no get_extension; otherwise it casts whatever the host
    // returns, null included, to the extension's table type.
    template <typename Extension>
    const Extension* lookUp (const clap_host& host, const char* id)
    {
        if (host.get_extension == nullptr)
            return nullptr;

        return static_cast<const Extension*> (host.get_extension (&host, id));
    }
}

HostExtensions HostExtensions::query (const clap_host& host)
{
    HostExtensions found;
    // Kept so that every wrapper can pass the host back as the first argument.
    found.host = &host;
    found.log = lookUp<clap_host_log> (host, CLAP_EXT_LOG);
    found.params = lookUp<clap_host_params> (host, CLAP_EXT_PARAMS);
    found.state = lookUp<clap_host_state> (host, CLAP_EXT_STATE);
    found.latency = lookUp<clap_host_latency> (host, CLAP_EXT_LATENCY);
    found.gui = lookUp<clap_host_gui> (host, CLAP_EXT_GUI);
    found.timers = lookUp<clap_host_timer_support> (host, CLAP_EXT_TIMER_SUPPORT);
    found.fds = lookUp<clap_host_posix_fd_support> (host, CLAP_EXT_POSIX_FD_SUPPORT);

    // A half-filled table is of no use: treat it as missing.
    if (found.timers != nullptr && (found.timers->register_timer == nullptr || found.timers->unregister_timer == nullptr))
        found.timers = nullptr;
    if (found.fds != nullptr && (found.fds->register_fd == nullptr || found.fds->unregister_fd == nullptr))
        found.fds = nullptr;

    return found;
}

// Either extension is enough, since query has already dropped any table that lacks its register or
// unregister function.
bool HostExtensions::canDriveEventLoop() const
{
    return timers != nullptr || fds != nullptr;
}

void HostExtensions::logMessage (int32_t severity, const char* message) const
{
    if (log != nullptr && log->log != nullptr)
        log->log (host, severity, message);
}

void HostExtensions::requestCallback() const
{
    // A default-constructed HostExtensions has a null host, so the host itself is checked as well.
    if (host != nullptr && host->request_callback != nullptr)
        host->request_callback (host);
}

void HostExtensions::requestFlush() const
{
    if (params != nullptr && params->request_flush != nullptr)
        params->request_flush (host);
}

void HostExtensions::requestResize (uint32_t width, uint32_t height) const
{
    if (gui != nullptr && gui->request_resize != nullptr)
        gui->request_resize (host, width, height);
}

void HostExtensions::rescanParameterValues() const
{
    // Asks for both values and texts, so the host rereads displayed strings along with numbers.
    if (params != nullptr && params->rescan != nullptr)
        params->rescan (host, CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT);
}

void HostExtensions::markStateDirty() const
{
    if (state != nullptr && state->mark_dirty != nullptr)
        state->mark_dirty (host);
}

void HostExtensions::latencyChanged() const
{
    if (latency != nullptr && latency->changed != nullptr)
        latency->changed (host);
}
} // namespace QRV::Clap
