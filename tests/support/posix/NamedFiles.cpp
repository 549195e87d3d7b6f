/*
 * Creates and changes files and folders with raw POSIX calls on a NativePath's units, outside
 * juce::File, so tests control the exact native names. spell picks a test name's POSIX spelling
 * and fills why when there is none. Each helper reports success as a bool.
 */
#include "support/NamedFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QrvTest
{
std::optional<QRV::Platform::NativePath::Name> spell (const NativeName& name, std::string& why)
{
    if (name.posix.empty())
    {
        why = "no POSIX spelling";
        return std::nullopt;
    }
    return QRV::Platform::NativePath::Name { name.posix, false };
}

bool writeNativeFile (const QRV::Platform::NativePath& file, const juce::MemoryBlock& bytes)
{
    const int fd = ::open (file.getUnits().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const auto written = ::write (fd, bytes.getData(), bytes.getSize());
    // Success needs a single write of every byte and a clean close; a short write counts as
    // failure.
    return ::close (fd) == 0 && written == (ssize_t) bytes.getSize();
}

bool makeNativeFolder (const QRV::Platform::NativePath& folder)
{
    return ::mkdir (folder.getUnits().c_str(), 0755) == 0;
}

bool removeNativeFolder (const QRV::Platform::NativePath& folder)
{
    return ::rmdir (folder.getUnits().c_str()) == 0;
}

bool setNativeModificationTime (const QRV::Platform::NativePath& file, juce::Time time)
{
    const auto ms = time.toMilliseconds();
    // Access and modification times are set to the same value. For example, 1500 ms becomes 1 s
    // and 500000000 ns.
    const struct timespec times[2] { { ms / 1000, (ms % 1000) * 1000000 }, { ms / 1000, (ms % 1000) * 1000000 } };
    // AT_SYMLINK_NOFOLLOW stamps a symbolic link itself, not its target.
    return ::utimensat (AT_FDCWD, file.getUnits().c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}
} // namespace QrvTest
