#pragma once

#include <juce_core/juce_core.h>

namespace QRV::Platform
{
// Writes a file whole or not at all. The bytes go to a temporary file beside
// the target; every write, the flush to the disk and the close are checked,
// and only a complete copy is renamed over the target, so a full disk, a
// quota or a file size limit leaves the old file as it was. A failed write
// removes its temporary file. A process killed part-way leaves one behind:
// its name is "." + the target's name + "." + hex digits + temporarySuffix,
// so no reader of the folder takes it for one of its own files.
class WholeFile
{
public:
    static constexpr const char* temporarySuffix = ".saving";

    // The longest name a file system takes: 255 bytes on Linux's, 255 UTF-16
    // units on Windows' (never more units than the name has UTF-8 bytes).
    static constexpr int maxNameBytes = 255;

    // Replaces `target` by `size` bytes from `data`. On failure the reason
    // is the system's own ("File too large", "No space left on device").
    static juce::Result replace (const juce::File& target, const void* data, size_t size);
    static juce::Result replace (const juce::File& target, const juce::MemoryBlock& data);

    // Whether a file beside `target` can be written, found by writing and
    // removing a small one; `target` itself is not touched.
    static juce::Result probe (const juce::File& target);

    // A name replace() or probe() gives its temporary files.
    static bool isTemporary (const juce::File& file);

    // The name of the file a temporary file's name was made for (for a long
    // name, its short form below); empty when `fileName` is no such name.
    static juce::String targetOfTemporary (const juce::String& fileName);

    // A fresh temporary name beside `target`. One that would be longer than
    // maxNameBytes keeps the first bytes of the target's name, then "~" and
    // its extension: every name that fits the file system can be replaced.
    static juce::File temporaryFor (const juce::File& target);

private:
    // The platform's part: a new file with exactly these bytes, flushed to
    // the disk and closed, or none at all.
    static juce::Result writeNew (const juce::File& file, const void* data, size_t size);
    // Renames `from` over `to`, replacing it in one step. On Windows a
    // target held open for a moment refuses it: 5 tries, 100 ms apart.
    static juce::Result moveOver (const juce::File& from, const juce::File& to);
    static void remove (const juce::File& file);
};
} // namespace QRV::Platform
