#include "platform/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QRV::Platform
{
bool RegularFile::isRegularFile (const NativePath& path)
{
    struct stat info {};
    return ! path.isEmpty() && ::stat (path.getUnits().c_str(), &info) == 0 && S_ISREG (info.st_mode);
}

bool RegularFile::readAtMost (const NativePath& path, juce::int64 maxBytes, juce::MemoryBlock& data)
{
    // Checked before opening, so a pipe is never opened; checked again on the
    // open descriptor, in case the entry was swapped in between. O_NONBLOCK
    // keeps even such a swapped-in pipe from blocking the open.
    if (! isRegularFile (path))
        return false;

    const int fd = ::open (path.getUnits().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;

    struct stat info {};
    bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= maxBytes;

    // Read one byte past the cap, so a file that grew since fstat is caught too.
    char buffer[8192];
    while (ok && (juce::int64) data.getSize() <= maxBytes)
    {
        const auto count = ::read (fd, buffer, sizeof (buffer));
        if (count == 0)
            break;
        if (count < 0)
        {
            ok = (errno == EINTR);
            continue;
        }
        data.append (buffer, (size_t) count);
    }

    ::close (fd);
    return ok && (juce::int64) data.getSize() <= maxBytes;
}
bool RegularFile::remove (const NativePath& path)
{
    struct stat info {};
    if (path.isEmpty() || ::lstat (path.getUnits().c_str(), &info) != 0 || S_ISDIR (info.st_mode))
        return false;
    return ::unlink (path.getUnits().c_str()) == 0;
}
} // namespace QRV::Platform
