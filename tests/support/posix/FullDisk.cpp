/*
 * Runs a test in a forked child that mounts a 64k tmpfs over a folder inside a private mount
 * namespace, so the parent's file system view is left as it was. The child's exit code carries the
 * test's verdict back. fillUp then gives tests a way to use up that small disk.
 */
#include "support/FullDisk.h"

#include <cerrno>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace QrvTest
{
std::optional<bool> runOnSmallDisk (const juce::File& folder, const std::function<bool (const juce::File&)>& test)
{
    if (! folder.createDirectory())
        return std::nullopt;

    const auto child = ::fork();
    if (child < 0)
        return std::nullopt;

    if (child == 0)
    {
        // 77: the small disk could not be had.
        if (::unshare (CLONE_NEWNS) != 0 || ::mount ("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount ("qrv-small-disk", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=64k") != 0)
            ::_exit (77);
        ::_exit (test (folder) ? 0 : 1);
    }

    int status = 0;
    while (::waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return std::nullopt;
    // Exit code 77 means the child could not get the small disk and yields nullopt. A child ended
    // by a signal yields false.
    if (! WIFEXITED (status) || WEXITSTATUS (status) == 77)
        return WIFEXITED (status) ? std::nullopt : std::optional<bool> (false);
    return WEXITSTATUS (status) == 0;
}

void fillUp (const juce::File& folder)
{
    const auto path = folder.getChildFile ("filler").getFullPathName();
    const int descriptor = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return;
    char block[4096] = {};
    // Each failed write halves the block, as 4096, 2048 … 1, so the last free bytes are filled
    // too. The loop ends when size reaches 0.
    for (size_t size = sizeof (block); size > 0;)
        if (::write (descriptor, block, size) <= 0)
            size /= 2;
    ::close (descriptor);
}
} // namespace QrvTest
