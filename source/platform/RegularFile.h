#pragma once

#include "platform/NativePath.h"

#include <juce_core/juce_core.h>

namespace QRV::Platform
{
// Reading a file that comes from outside (a preset a user picked or swapped
// in): only a regular file is opened, so a pipe or device never blocks the
// reader, and never more than a cap is read.
class RegularFile
{
public:
    // True only for an existing regular file (a symbolic link counts by its
    // target). Folders, pipes and devices are never opened.
    static bool isRegularFile (const NativePath& path);
    static bool isRegularFile (const juce::File& file) { return isRegularFile (NativePath (file)); }

    // The whole file into `data` when it is a regular file of at most
    // maxBytes; false otherwise (a file that grows past the cap while being
    // read included).
    static bool readAtMost (const NativePath& path, juce::int64 maxBytes, juce::MemoryBlock& data);
    static bool readAtMost (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
    {
        return readAtMost (NativePath (file), maxBytes, data);
    }

    // Removes the file or link at `path` (never a folder); true when it did.
    static bool remove (const NativePath& path);
};
} // namespace QRV::Platform
