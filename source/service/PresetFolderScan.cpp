#include "service/PresetFolderScan.h"

#include "service/PresetFile.h"

namespace Service
{
juce::Array<juce::File> PresetFolderScan::findFiles (const juce::File& folder, const juce::String& wildcard)
{
    Scan scan { wildcard, {}, {} };

    if (folder.isDirectory())
        scanFolder (folder, 0, scan);

    return scan.found;
}

void PresetFolderScan::scanFolder (const juce::File& folder, int depth, Scan& scan)
{
    const auto identity = folder.getFileIdentifier();
    if (depth > maxDepth || identity == 0 || ! scan.visitedFolders.insert (identity).second)
        return;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = entry.getFile();

        if (entry.isDirectory())
        {
            if (! file.isSymbolicLink())
                scanFolder (file, depth + 1, scan);
        }
        else if (matches (file, scan.wildcard) && PresetFile::isRegularFile (file))
        {
            scan.found.add (file);
        }
    }
}

bool PresetFolderScan::matches (const juce::File& file, const juce::String& wildcard)
{
    return file.getFileName().matchesWildcard (wildcard, ! juce::File::areFileNamesCaseSensitive());
}
} // namespace Service
