/*
 * Writes files to disk so that they survive a crash. writeNew creates a file that must not exist
 * yet, writes every byte, fsyncs it, and deletes it on any failure. moveOver renames one file over
 * another and then syncs the target's folder. Writing to a fresh name and then moving it over the
 * old file replaces that file whole. Failures come back as a juce::Result holding the strerror
 * text.
 */
#include "platform/WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace QRV::Platform
{
namespace
{
    juce::Result failure (int error)
    {
        return juce::Result::fail (juce::String (std::strerror (error)));
    }

    // Loops over partial writes and EINTR; a write of zero bytes is reported as EIO so the loop
    // cannot spin forever.
    bool writeAll (int descriptor, const char* bytes, size_t size, int& error)
    {
        while (size > 0)
        {
            const auto count = ::write (descriptor, bytes, size);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
            {
                error = count < 0 ? errno : EIO;
                return false;
            }
            bytes += count;
            size -= (size_t) count;
        }
        return true;
    }

    // Returns 0 on success or the errno of the fsync that failed, retrying while it is
    // interrupted.
    int syncToDisk (int descriptor)
    {
        int result = 0;
        do
            result = ::fsync (descriptor);
        while (result != 0 && errno == EINTR);
        return result == 0 ? 0 : errno;
    }

    // So that the rename itself survives a power cut; a folder that can't be
    // opened or synced (some file systems) leaves the rename as it is.
    void syncFolder (const juce::File& folder)
    {
        // O_DIRECTORY makes the open fail unless the path really is a folder.
        const int descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0)
            return;
        syncToDisk (descriptor);
        ::close (descriptor);
    }
} // namespace

juce::Result WholeFile::writeNew (const juce::File& file, const void* data, size_t size)
{
    const auto path = file.getFullPathName();
    int descriptor = -1;
    // O_EXCL fails when the file already exists, so writeNew never overwrites anything; 0644 is
    // still reduced by the umask.
    do
        descriptor = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return failure (errno);

    int error = 0;
    // The file is synced only after every byte is written, and error keeps the first failure.
    if (writeAll (descriptor, static_cast<const char*> (data), size, error))
        error = syncToDisk (descriptor);

    // A close failure is recorded only when nothing failed before it.
    if (::close (descriptor) != 0 && error == 0)
        error = errno;

    if (error != 0)
    {
        // Removes the partial file so that no half-written file is left behind.
        remove (file);
        return failure (error);
    }
    return juce::Result::ok();
}

juce::Result WholeFile::moveOver (const juce::File& from, const juce::File& to)
{
    if (::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) != 0)
        return failure (errno);
    // The result of the folder sync is ignored, so the rename stands even if it fails.
    syncFolder (to.getParentDirectory());
    return juce::Result::ok();
}

void WholeFile::remove (const juce::File& file)
{
    ::unlink (file.getFullPathName().toRawUTF8());
}
} // namespace QRV::Platform
