#include "support/FileSizeLimit.h"

#include <csignal>

#include <sys/resource.h>

namespace QrvTest
{
ScopedFileSizeLimit::ScopedFileSizeLimit (juce::int64 bytes)
{
    rlimit limit {};
    if (::getrlimit (RLIMIT_FSIZE, &limit) != 0)
        return;

    // Past the limit the kernel sends SIGXFSZ, which would end the process;
    // ignored, the write fails with EFBIG instead.
    savedSignalHandler = std::signal (SIGXFSZ, SIG_IGN);
    savedSoftLimit = (juce::int64) limit.rlim_cur;
    limit.rlim_cur = (rlim_t) bytes;
    active = ::setrlimit (RLIMIT_FSIZE, &limit) == 0;
    if (! active)
        std::signal (SIGXFSZ, savedSignalHandler);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    if (! active)
        return;

    rlimit limit {};
    ::getrlimit (RLIMIT_FSIZE, &limit);
    limit.rlim_cur = (rlim_t) savedSoftLimit;
    ::setrlimit (RLIMIT_FSIZE, &limit);
    std::signal (SIGXFSZ, savedSignalHandler);
}
} // namespace QrvTest
