// Watching the descriptors the plug-in registered (posix-fd-support).
#include "TestHost.h"

#include <poll.h>

namespace QrvClapTest
{
// On POSIX, plug-ins register their descriptors and timers with the host.
bool TestHost::loopIsHandedToTheHost() { return true; }

void TestHost::waitForFds (int timeoutMs)
{
    std::vector<pollfd> watched;
    // CLAP read and write interest map to POLLIN and POLLOUT; poll reports errors and hang-ups
    // without being asked.
    for (const auto& [fd, flags] : fds)
        watched.push_back ({ fd, static_cast<short> (((flags & CLAP_POSIX_FD_READ) != 0 ? POLLIN : 0)
                                                     | ((flags & CLAP_POSIX_FD_WRITE) != 0 ? POLLOUT : 0)),
                             0 });

    // With no descriptors registered, poll simply sleeps for the timeout; a timeout or an error
    // dispatches nothing.
    if (poll (watched.data(), watched.size(), timeoutMs) <= 0)
        return;

    for (const auto& entry : watched)
    {
        // An earlier on_fd in this pass may have unregistered this descriptor, so the map is
        // checked again.
        if (entry.revents == 0 || fds.count (entry.fd) == 0 || pluginFds == nullptr)
            continue;

        uint32_t flags = 0;
        flags |= (entry.revents & POLLIN) != 0 ? CLAP_POSIX_FD_READ : 0u;
        flags |= (entry.revents & POLLOUT) != 0 ? CLAP_POSIX_FD_WRITE : 0u;
        flags |= (entry.revents & (POLLERR | POLLHUP)) != 0 ? CLAP_POSIX_FD_ERROR : 0u;
        ++fdDispatches;
        pluginFds->on_fd (plugin, entry.fd, flags);
    }
}
} // namespace QrvClapTest
