/*
 * Keeps a path as the system's own bytes, the UTF-8 of the juce::String, and works on it with
 * POSIX calls. getChild joins with "/". listFolder reads a folder with opendir and readdir and
 * describes each entry, using lstat for the entry itself and stat for what a link points to.
 * identity gives the device and inode numbers, so two paths to one file give equal identities.
 */
#include "platform/NativePath.h"

#include <cstring>

#include <dirent.h>
#include <sys/stat.h>

namespace QRV::Platform
{
namespace
{
    juce::Time modificationTime (const struct stat& info)
    {
        // Seconds and nanoseconds become milliseconds: 2 s and 1,500,000 ns give 2001 ms.
        return juce::Time ((juce::int64) info.st_mtim.tv_sec * 1000 + info.st_mtim.tv_nsec / 1000000);
    }

    bool isDotOrDotDot (const char* name)
    {
        return std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0;
    }
} // namespace

NativePath::NativePath (const juce::File& file) : units (file.getFullPathName().toStdString()) {}

NativePath NativePath::getChild (const Name& name) const
{
    // An empty path or name gives an empty path, never one that starts or ends with a bare "/".
    if (units.empty() || name.units.empty())
        return {};
    return NativePath (units + "/" + name.units);
}

NativePath::Name NativePath::nameOf (const juce::String& text)
{
    return { text.toStdString(), false };
}

std::vector<NativePath::Entry> NativePath::listFolder() const
{
    std::vector<Entry> entries;
    DIR* const folder = ::opendir (units.c_str());
    if (folder == nullptr)
        return entries;

    while (const auto* found = ::readdir (folder))
    {
        if (isDotOrDotDot (found->d_name))
            continue;

        Entry entry;
        entry.name = { found->d_name, false };
        entry.path = getChild (entry.name);

        struct stat itself
        {
        };
        if (::lstat (entry.path.units.c_str(), &itself) != 0)
            continue; // gone since it was listed

        struct stat target
        {
        };
        // isLink and isFolder describe the entry itself, so a link to a folder is not a folder
        // here. isRegularFile follows the link: a link to a regular file counts, and a broken link
        // does not.
        entry.isLink = S_ISLNK (itself.st_mode);
        entry.isFolder = S_ISDIR (itself.st_mode);
        entry.isRegularFile = ::stat (entry.path.units.c_str(), &target) == 0 && S_ISREG (target.st_mode);
        // From lstat, so a link's time is the link's own, not its target's.
        entry.modified = modificationTime (itself);
        entries.push_back (std::move (entry));
    }

    ::closedir (folder);
    return entries;
}

std::optional<NativePath::Identity> NativePath::identity() const
{
    struct stat info
    {
    };
    // stat follows links, so a link and its target give the same identity.
    if (units.empty() || ::stat (units.c_str(), &info) != 0)
        return std::nullopt;
    return Identity { (juce::uint64) info.st_dev, (juce::uint64) info.st_ino };
}
} // namespace QRV::Platform
