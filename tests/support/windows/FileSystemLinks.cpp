/*
 * FIFOs are never made or fed here, so every FIFO helper reports failure; symbolic links are made
 * with CreateSymbolicLinkW.
 */
#include "support/FileSystemLinks.h"

#include <windows.h>

namespace QrvTest
{
bool makeFifo (const juce::File&)
{
    return false;
}

bool hasFifos() { return false; }

bool makeSymbolicLink (const juce::String& target, const juce::File& link)
{
    const auto native = target.replaceCharacter ('/', '\\');
    // A relative target is resolved against the link's folder, as the link itself will resolve it;
    // for example "sub/dir" for C:\x\link gives C:\x\sub\dir.
    const auto resolved = juce::File::isAbsolutePath (native) ? juce::File (native) : link.getParentDirectory().getChildFile (native);
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    // A directory target needs the directory flag.
    if (resolved.isDirectory())
        flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    return ::CreateSymbolicLinkW (link.getFullPathName().toWideCharPointer(), native.toWideCharPointer(), flags) != 0;
}

bool feedFifoReader (const std::string&, const std::string&, const std::atomic<bool>&, int)
{
    return false;
}
} // namespace QrvTest
