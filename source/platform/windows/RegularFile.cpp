#include "platform/RegularFile.h"

#include "platform/windows/WideUnits.h"
#include "platform/windows/WindowsHeaders.h"

namespace QRV::Platform
{
namespace
{
    // Whether something that is no folder is there.
    bool isThereAndNoFolder (const std::wstring& path)
    {
        const auto attributes = ::GetFileAttributesW (path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }

    // An open handle to the file when it is a plain disk file (a link counts
    // by its target); INVALID_HANDLE_VALUE for folders, pipes and devices.
    HANDLE openDiskFile (const NativePath& native)
    {
        if (native.isEmpty())
            return INVALID_HANDLE_VALUE;

        const auto path = WideUnits::wideOf (native.getUnits());
        if (! isThereAndNoFolder (path))
            return INVALID_HANDLE_VALUE;

        const auto handle =
            ::CreateFileW (path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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

bool RegularFile::isRegularFile (const NativePath& path)
{
    const auto handle = openDiskFile (path);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle (handle);
    return true;
}

bool RegularFile::readAtMost (const NativePath& path, juce::int64 maxBytes, juce::MemoryBlock& data)
{
    const auto handle = openDiskFile (path);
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
bool RegularFile::remove (const NativePath& path)
{
    if (path.isEmpty())
        return false;
    const auto wide = WideUnits::wideOf (path.getUnits());
    return isThereAndNoFolder (wide) && ::DeleteFileW (wide.c_str()) != 0;
}
} // namespace QRV::Platform
