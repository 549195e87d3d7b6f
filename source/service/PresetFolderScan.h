#pragma once

#include "platform/NativePath.h"

#include <juce_core/juce_core.h>

#include <set>
#include <vector>

namespace Service
{
// Finds the preset files in a folder tree. Only real sub-folders are entered,
// never symbolic links to folders, and no folder twice (bind mounts can loop
// too), so a link back up the tree cannot make the scan run forever or list a
// preset more than once. Files are found by their own spelling, whatever
// bytes their names hold, and reached again by it.
class PresetFolderScan
{
public:
    static constexpr int maxDepth = 32;
    static constexpr juce::int64 staleAfterMs = 60 * 60 * 1000;

    struct Found
    {
        QRV::Platform::NativePath file;
        // The names of the sub-folders on the way and the file's own, each as
        // text: a byte (a UTF-16 unit) that doesn't read is U+FFFD.
        juce::StringArray names;
    };

    // Every regular file below `folder` (links to regular files included)
    // whose name matches `wildcard`, in no particular order. The temporary
    // files of saves are never among them; those of preset saves older than
    // staleAfterMs are removed on the way.
    static std::vector<Found> findFiles (const juce::File& folder, const juce::String& wildcard);

    // A name as text, through the one strict check.
    static juce::String textOf (const QRV::Platform::NativePath::Name& name);

    // Whether a file of this name is what a cut-off save of a file matching
    // `wildcard` left behind (Platform::WholeFile's temporary name, or its
    // short form for a long name). No other file is ever removed.
    static bool isLeftOverBySave (const juce::String& name, const juce::String& wildcard);

private:
    struct Scan
    {
        juce::String wildcard;
        std::set<QRV::Platform::NativePath::Identity> visitedFolders;
        std::vector<Found> found;
    };

    static void scanFolder (const QRV::Platform::NativePath& folder, const juce::StringArray& names, int depth,
                            Scan& scan);
    static bool matches (const juce::String& name, const juce::String& wildcard);
    static void removeIfStale (const QRV::Platform::NativePath::Entry& entry, const juce::String& name,
                               const juce::String& wildcard);
};
} // namespace Service
