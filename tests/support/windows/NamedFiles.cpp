/*
 * Spells test names as NativePath names holding UTF-16 code units packed two bytes each, low byte
 * first, and does file operations on such paths by unpacking them with wideOf for the wide Win32
 * calls.
 */
#include "support/NamedFiles.h"

#include <windows.h>

namespace QrvTest
{
namespace
{
    std::wstring wideOf (const QRV::Platform::NativePath& path)
    {
        const auto& units = path.getUnits();
        // Two bytes make one unit, so an odd trailing byte is dropped.
        std::wstring wide (units.size() / 2, L'\0');
        for (size_t i = 0; i < wide.size(); ++i)
            wide[i] = (wchar_t) ((unsigned char) units[2 * i] | ((unsigned char) units[2 * i + 1] << 8));
        return wide;
    }
} // namespace

std::optional<QRV::Platform::NativePath::Name> spell (const NativeName& name, std::string& why)
{
    if (name.windows.empty())
    {
        // The name's own reason is used when it gives one.
        why = name.notOnWindows != nullptr ? name.notOnWindows : "no Windows spelling";
        return std::nullopt;
    }

    std::string units;
    for (const auto unit : name.windows)
    {
        // Low byte first, then high: 0x00E9 gives the bytes E9 00, which wideOf reads back as
        // 0x00E9.
        units += (char) (unit & 0xff);
        units += (char) ((unit >> 8) & 0xff);
    }
    return QRV::Platform::NativePath::Name { units, true };
}

bool writeNativeFile (const QRV::Platform::NativePath& file, const juce::MemoryBlock& bytes)
{
    // CREATE_ALWAYS makes the file or empties an existing one, and a share mode of 0 opens it with
    // no sharing.
    const auto handle =
        ::CreateFileW (wideOf (file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool wrote = ::WriteFile (handle, bytes.getData(), (DWORD) bytes.getSize(), &written, nullptr) != 0;
    // The close is done and checked even when the write failed; a short write also counts as
    // failure.
    return ::CloseHandle (handle) != 0 && wrote && written == (DWORD) bytes.getSize();
}

bool makeNativeFolder (const QRV::Platform::NativePath& folder)
{
    return ::CreateDirectoryW (wideOf (folder).c_str(), nullptr) != 0;
}

bool removeNativeFolder (const QRV::Platform::NativePath& folder)
{
    return ::RemoveDirectoryW (wideOf (folder).c_str()) != 0;
}

bool setNativeModificationTime (const QRV::Platform::NativePath& file, juce::Time time)
{
    // Backup semantics let a folder be opened as well as a file, and the reparse-point flag makes
    // a link's own time be set, not its target's.
    const auto handle = ::CreateFileW (wideOf (file).c_str(), FILE_WRITE_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    // 100 ns steps since 1601.
    const auto steps = (ULONGLONG) (time.toMilliseconds() * 10000 + 116444736000000000LL);
    // FILETIME holds the 64-bit count as low and high 32-bit halves.
    FILETIME written { (DWORD) (steps & 0xffffffff), (DWORD) (steps >> 32) };
    // Only the last-write time is changed; the creation and access times are left as they are.
    const bool set = ::SetFileTime (handle, nullptr, nullptr, &written) != 0;
    return ::CloseHandle (handle) != 0 && set;
}
} // namespace QrvTest
