#pragma once

#include <juce_core/juce_core.h>

#include <set>

namespace Service
{
// Finds the preset files in a folder tree. Only real sub-folders are entered,
// never symbolic links to folders, and no folder twice (bind mounts can loop
// too), so a link back up the tree cannot make the scan run forever or list a
// preset more than once.
class PresetFolderScan
{
public:
    static constexpr int maxDepth = 32;
    static constexpr juce::int64 staleAfterMs = 60 * 60 * 1000;

    // Every regular file below `folder` (links to regular files included)
    // whose name matches `wildcard`, in no particular order. The temporary
    // files of saves (Platform::WholeFile) are never among them; those older
    // than staleAfterMs are removed on the way.
    static juce::Array<juce::File> findFiles (const juce::File& folder, const juce::String& wildcard);

private:
    struct Scan
    {
        juce::String wildcard;
        std::set<juce::uint64> visitedFolders;
        juce::Array<juce::File> found;
    };

    static void scanFolder (const juce::File& folder, int depth, Scan& scan);
    static bool matches (const juce::File& file, const juce::String& wildcard);
    static void removeIfStale (const juce::File& file);
};
} // namespace Service
