/*
 * Writes test files under names that need not be text, through the platform's native paths, and
 * records each file and folder it makes so the destructor removes them. When the file system
 * refuses a name, the reason goes into `why`. Unless the name is UTF-16 holding a lone surrogate,
 * the refusal also fails the running test.
 */
#include "support/NamedFiles.h"

#include "platform/RegularFile.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace QrvTest
{
namespace
{
    // Reads the units low byte first. A high surrogate followed by a low one is a pair, and both
    // are skipped together: 0xd800 0xdc00 passes, but 0xd800 followed by 'a' counts as lone.
    bool hasLoneSurrogate (const QRV::Platform::NativePath::Name& name)
    {
        const auto unitAt = [&] (size_t i) {
            return (unsigned) (unsigned char) name.units[2 * i] | (unsigned) (unsigned char) name.units[2 * i + 1] << 8;
        };
        const auto count = name.units.size() / 2;
        for (size_t i = 0; i < count; ++i)
        {
            const auto unit = unitAt (i);
            if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < count && unitAt (i + 1) >= 0xdc00
                && unitAt (i + 1) <= 0xdfff)
                ++i;
            else if (unit >= 0xd800 && unit <= 0xdfff)
                return true;
        }
        return false;
    }

    // NTFS keeps any units; wine keeps a Windows name as UTF-8 on the Linux
    // side, where a lone surrogate has no form. Any other refusal is a fault.
    void refused (const QRV::Platform::NativePath::Name& name, const char* what, std::string& why)
    {
        why = std::string ("this file system keeps no lone surrogates in a ") + what + "'s name (wine's doesn't)";
        if (! (name.isUtf16 && hasLoneSurrogate (name)))
        {
            ADD_FAILURE() << "the file system refused a " << what << "'s name";
            why = "refused";
        }
    }
} // namespace

NamedFiles::~NamedFiles()
{
    for (const auto& file : files)
        QRV::Platform::RegularFile::remove (file);
    // Removes folders in the reverse order of making, so an inner folder goes before the folder
    // holding it.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
        removeNativeFolder (*folder);
}

std::optional<QRV::Platform::NativePath> NamedFiles::write (const juce::File& folder,
                                                            const std::vector<NativeName>& path,
                                                            const juce::MemoryBlock& bytes, std::string& why)
{
    auto place = QRV::Platform::NativePath (folder);
    QRV::Platform::NativePath::Name name;
    for (size_t i = 0; i < path.size(); ++i)
    {
        const auto spelt = spell (path[i], why);
        if (! spelt.has_value())
            return std::nullopt;
        name = *spelt;

        place = place.getChild (name);
        const bool last = i + 1 == path.size();
        // A folder made by an earlier write is reused here, not made or recorded a second time.
        if (! last && std::find (folders.begin(), folders.end(), place) == folders.end())
        {
            if (! makeNativeFolder (place))
            {
                refused (name, "folder", why);
                return std::nullopt;
            }
            folders.push_back (place);
        }
    }

    // `name` still holds the path's last name, the file's own, so a refusal here is judged on that
    // name.
    if (! writeNativeFile (place, bytes))
    {
        refused (name, "file", why);
        return std::nullopt;
    }
    files.push_back (place);
    return place;
}
} // namespace QrvTest
