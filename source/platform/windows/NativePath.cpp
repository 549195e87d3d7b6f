/*
 * Implements NativePath on Windows, which holds a path as WideUnits units. It builds a path from a
 * juce::File and joins child names with a backslash. It lists a folder's entries with their kind
 * and last write time. It reads a volume serial number and file index as an identity, which two
 * paths to the same file share. Empty units mean no path: getChild, listFolder and identity then
 * return empty.
 */
#include "platform/NativePath.h"

#include "platform/RegularFile.h"
#include "platform/windows/WideUnits.h"
#include "platform/windows/WindowsHeaders.h"

#include <cwchar>

namespace QRV::Platform
{
namespace
{
    juce::Time timeOf (const FILETIME& time)
    {
        // 100 ns steps since 1601.
        constexpr juce::int64 unixEpoch = 116444736000000000LL;
        // Joins the two 32-bit halves into one 64-bit count.
        const auto steps = (juce::int64) (((juce::uint64) time.dwHighDateTime << 32) | time.dwLowDateTime);
        // Shifts the count to 1970 and turns 100 ns steps into milliseconds: a count of unixEpoch
        // plus 10000 gives 1 ms.
        return juce::Time ((steps - unixEpoch) / 10000);
    }

    bool isDotOrDotDot (const wchar_t* name)
    {
        return std::wcscmp (name, L".") == 0 || std::wcscmp (name, L"..") == 0;
    }
} // namespace

NativePath::NativePath (const juce::File& file)
{
    const auto* path = file.getFullPathName().toWideCharPointer();
    units = WideUnits::unitsOf (path, std::wcslen (path));
}

NativePath NativePath::getChild (const Name& name) const
{
    // Either part empty gives an empty path rather than a bare separator.
    if (units.empty() || name.units.empty())
        return {};
    return NativePath (units + WideUnits::unitsOf (L"\\", 1) + name.units);
}

NativePath::Name NativePath::nameOf (const juce::String& text)
{
    const auto* wide = text.toWideCharPointer();
    return { WideUnits::unitsOf (wide, std::wcslen (wide)), true };
}

std::vector<NativePath::Entry> NativePath::listFolder() const
{
    std::vector<Entry> entries;
    if (units.empty())
        return entries;

    // The "\\*" pattern matches every entry in the folder.
    const auto pattern = WideUnits::wideOf (units) + L"\\*";
    WIN32_FIND_DATAW found {};
    // FindExInfoBasic leaves out the short 8.3 name, which is not used here.
    const auto search =
        ::FindFirstFileExW (pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return entries;

    do
    {
        // Skipping . and .. keeps callers from walking into the folder itself or its parent.
        if (isDotOrDotDot (found.cFileName))
            continue;

        Entry entry;
        entry.name = { WideUnits::unitsOf (found.cFileName, std::wcslen (found.cFileName)), true };
        entry.path = getChild (entry.name);
        const auto attributes = found.dwFileAttributes;
        // Reparse points such as links and junctions are never taken as folders; a link counts as
        // a regular file only when its target is one.
        entry.isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        entry.isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && ! entry.isLink;
        entry.isRegularFile =
            (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && (! entry.isLink || RegularFile::isRegularFile (entry.path));
        entry.modified = timeOf (found.ftLastWriteTime);
        entries.push_back (std::move (entry));
    } while (::FindNextFileW (search, &found));

    ::FindClose (search);
    return entries;
}

std::optional<NativePath::Identity> NativePath::identity() const
{
    if (units.empty())
        return std::nullopt;

    // Backup semantics: a folder opens too. Nothing is read or locked.
    const auto handle =
        ::CreateFileW (WideUnits::wideOf (units).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;

    BY_HANDLE_FILE_INFORMATION info {};
    // The handle is closed before the result is checked, so a failure leaks nothing.
    const bool known = ::GetFileInformationByHandle (handle, &info) != 0;
    ::CloseHandle (handle);
    if (! known)
        return std::nullopt;

    // The volume serial plus the 64-bit file index name one file, whatever path reached it.
    return Identity { (juce::uint64) info.dwVolumeSerialNumber,
                      ((juce::uint64) info.nFileIndexHigh << 32) | info.nFileIndexLow };
}
} // namespace QRV::Platform
