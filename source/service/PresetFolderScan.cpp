#include "service/PresetFolderScan.h"

#include "base/Utf8Text.h"
#include "service/PresetFile.h"

#include "platform/WholeFile.h"

namespace Service
{
std::vector<PresetFolderScan::Found> PresetFolderScan::findFiles (const juce::File& folder,
                                                                  const juce::String& wildcard)
{
    Scan scan { wildcard, {}, {} };

    if (folder.isDirectory())
        scanFolder (QRV::Platform::NativePath (folder), {}, 0, scan);

    return scan.found;
}

juce::String PresetFolderScan::textOf (const QRV::Platform::NativePath::Name& name)
{
    const auto* units = name.units.data();
    return name.isUtf16 ? QRV::Utf8Text::decodeUtf16 (units, name.units.size(), false)
                        : QRV::Utf8Text::decode (units, name.units.size());
}

void PresetFolderScan::scanFolder (const QRV::Platform::NativePath& folder, const juce::StringArray& names, int depth,
                                   Scan& scan)
{
    const auto identity = folder.identity();
    if (depth > maxDepth || ! identity.has_value() || ! scan.visitedFolders.insert (*identity).second)
        return;

    for (const auto& entry : folder.listFolder())
    {
        auto path = names;
        path.add (textOf (entry.name));
        const auto& name = path[path.size() - 1];

        if (entry.isFolder)
            scanFolder (entry.path, path, depth + 1, scan);
        else if (QRV::Platform::WholeFile::targetOfTemporary (name).isNotEmpty())
            removeIfStale (entry, name, scan.wildcard);
        else if (entry.isRegularFile && matches (name, scan.wildcard))
            scan.found.push_back ({ entry.path, path });
    }
}

// Saves name their files exactly so: the target has a name before its
// extension, spelt as the wildcard spells it.
bool PresetFolderScan::isLeftOverBySave (const juce::String& name, const juce::String& wildcard)
{
    const auto target = QRV::Platform::WholeFile::targetOfTemporary (name);
    return target.isNotEmpty() && target.matchesWildcard ("?" + wildcard, false);
}

// A save takes moments; a temporary file much older than that was left by
// one that was cut off. A younger one may still be written by another
// instance, and stays. A save writes plain files under names that are text:
// links, and names that only look like one of its own once a byte that
// doesn't read is U+FFFD, are someone else's.
void PresetFolderScan::removeIfStale (const QRV::Platform::NativePath::Entry& entry, const juce::String& name,
                                      const juce::String& wildcard)
{
    const auto age = juce::Time::getCurrentTime() - entry.modified;
    if (age.inMilliseconds() > staleAfterMs && entry.isRegularFile && ! entry.isLink
        && QRV::Platform::NativePath::nameOf (name) == entry.name && isLeftOverBySave (name, wildcard))
        PresetFile::remove (entry.path);
}

bool PresetFolderScan::matches (const juce::String& name, const juce::String& wildcard)
{
    return name.matchesWildcard (wildcard, ! juce::File::areFileNamesCaseSensitive());
}
} // namespace Service
