#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace QRV::Platform
{
// A path as the file system spells it. A juce::File holds text, but a file's
// name need not be text: on Linux it is any bytes but "/" and NUL, on Windows
// any UTF-16 units, paired or not. JUCE's own listing makes such a name into
// other text (and some byte sequences overrun the buffer it sized), so the
// file can't be reached again by it. A folder listed here keeps each entry's
// own spelling: an entry is opened, read or removed by exactly the name it has.
class NativePath
{
public:
    NativePath() = default;

    // The path of a file whose path is text.
    explicit NativePath (const juce::File& file);

    // One name in a folder, as the file system spells it.
    struct Name
    {
        std::string units; // the bytes (POSIX) or the UTF-16 units, little-endian (Windows)
        bool isUtf16 = false; // how `units` is to be read as text

        bool operator== (const Name& other) const noexcept { return units == other.units && isUtf16 == other.isUtf16; }
    };

    // One entry of a folder (below).
    struct Entry;

    // What tells one folder or file from every other on the machine.
    using Identity = std::pair<juce::uint64, juce::uint64>;

    bool isEmpty() const noexcept { return units.empty(); }
    bool operator== (const NativePath& other) const noexcept { return units == other.units; }
    bool operator!= (const NativePath& other) const noexcept { return units != other.units; }

    // The entry `name` of this folder.
    NativePath getChild (const Name& name) const;

    // This folder's entries, without "." and "..", in no particular order;
    // none when it can't be read.
    std::vector<Entry> listFolder() const;

    // The device and file number of what the path names (a link counts by
    // its target); nothing when it can't be had. A folder reached on two
    // paths (a bind mount) has one identity.
    std::optional<Identity> identity() const;

    // The spelling of a name that is text.
    static Name nameOf (const juce::String& text);

    // The platform's spelling of the whole path (as Name::units).
    const std::string& getUnits() const noexcept { return units; }

private:
    explicit NativePath (std::string spelling) : units (std::move (spelling)) {}

    std::string units;
};

struct NativePath::Entry
{
    Name name;
    NativePath path;
    bool isFolder = false; // a folder itself, not a link to one
    bool isLink = false; // a symbolic link (on Windows any reparse point)
    bool isRegularFile = false; // a regular file, a link counting by its target
    juce::Time modified; // of the entry itself
};
} // namespace QRV::Platform
