#include "platform/RegularFile.h"

#include "platform/windows/WindowsHeaders.h"

namespace QRV::Platform
{
namespace
{
    // An open handle to the file when it is a plain disk file (a link counts
    // by its target); INVALID_HANDLE_VALUE for folders, pipes and devices.
    HANDLE openDiskFile (const juce::File& file)
    {
        const auto path = file.getFullPathName();
        const auto attributes = ::GetFileAttributesW (path.toWideCharPointer());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return INVALID_HANDLE_VALUE;

        const auto handle = ::CreateFileW (path.toWideCharPointer(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return handle;

        BY_HANDLE_FILE_INFORMATION info {};
        if (::GetFileType (handle) != FILE_TYPE_DISK || ! ::GetFileInformationByHandle (handle, &info)
            || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        {
            ::CloseHandle (handle);
            return INVALID_HANDLE_VALUE;
        }
        return handle;
    }
}

bool RegularFile::isRegularFile (const juce::File& file)
{
    const auto handle = openDiskFile (file);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle (handle);
    return true;
}

bool RegularFile::readAtMost (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
{
    const auto handle = openDiskFile (file);
    if (handle == INVALID_HANDLE_VALUE)
        return false;

    LARGE_INTEGER size {};
    bool ok = ::GetFileSizeEx (handle, &size) != 0 && size.QuadPart <= maxBytes;

    // Read one byte past the cap, so a file that grew since the size was taken is caught too.
    char buffer[8192];
    while (ok && (juce::int64) data.getSize() <= maxBytes)
    {
        DWORD count = 0;
        if (! ::ReadFile (handle, buffer, sizeof (buffer), &count, nullptr))
            ok = false;
        else if (count == 0)
            break;
        else
            data.append (buffer, (size_t) count);
    }

    ::CloseHandle (handle);
    return ok && (juce::int64) data.getSize() <= maxBytes;
}
} // namespace QRV::Platform
