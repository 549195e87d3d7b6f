#include "service/PresetFolderScan.h"

#include "service/PresetFile.h"

#include "platform/WholeFile.h"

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
        else if (QRV::Platform::WholeFile::isTemporary (file))
        {
            removeIfStale (file);
        }
        else if (matches (file, scan.wildcard) && PresetFile::isRegularFile (file))
        {
            scan.found.add (file);
        }
    }
}

// A save takes moments; a temporary file much older than that was left by
// one that was cut off. A younger one may still be written by another
// instance, and stays.
void PresetFolderScan::removeIfStale (const juce::File& file)
{
    const auto age = juce::Time::getCurrentTime() - file.getLastModificationTime();
    if (age.inMilliseconds() > staleAfterMs && PresetFile::isRegularFile (file))
        file.deleteFile();
}

bool PresetFolderScan::matches (const juce::File& file, const juce::String& wildcard)
{
    return file.getFileName().matchesWildcard (wildcard, ! juce::File::areFileNamesCaseSensitive());
}
} // namespace Service
