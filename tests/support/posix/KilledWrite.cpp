/*
 * Checks that a write callback is killed by SIGXFSZ once it passes a file-size limit. A forked
 * child restores the default signal action, lowers its soft RLIMIT_FSIZE to the given bytes and
 * runs the callback. Only a child killed by SIGXFSZ yields true.
 */
#include "support/KilledWrite.h"

#include <cerrno>
#include <csignal>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace QrvTest
{
bool runKilledAtFileSize (juce::int64 bytes, const std::function<void()>& write)
{
    const auto child = ::fork();
    if (child < 0)
        return false;

    if (child == 0)
    {
        std::signal (SIGXFSZ, SIG_DFL);
        rlimit limit {};
        ::getrlimit (RLIMIT_FSIZE, &limit);
        limit.rlim_cur = (rlim_t) bytes;
        if (::setrlimit (RLIMIT_FSIZE, &limit) == 0)
            write();
        ::_exit (0);
    }

    int status = 0;
    while (::waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFSIGNALED (status) && WTERMSIG (status) == SIGXFSZ;
}
} // namespace QrvTest
