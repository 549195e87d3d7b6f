#pragma once

#include "platform/NativePath.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

namespace QrvTest
{
// A file or folder name as a test spells it on each platform: bytes on
// POSIX, UTF-16 units on Windows. An empty spelling is a name the platform
// can't hold, for the reason given.
struct NativeName
{
    std::string posix;
    std::u16string windows;
    const char* notOnWindows = nullptr;
};

// This platform's spelling of `name`, or nothing (with the reason in `why`).
std::optional<QRV::Platform::NativePath::Name> spell (const NativeName& name, std::string& why);

// Files and folders made under names that need not be text, and removed
// again (files first) when this goes: JUCE's own recursive delete lists a
// folder through text and can't reach them.
class NamedFiles
{
public:
    NamedFiles() = default;
    NamedFiles (const NamedFiles&) = delete;
    NamedFiles& operator= (const NamedFiles&) = delete;
    ~NamedFiles();

    // Below `folder`: the folders of `path` but its last name, then a file of
    // that name holding `bytes`. Nothing when this platform can't spell one
    // of the names (the reason in `why`) or the file system refuses it.
    std::optional<QRV::Platform::NativePath> write (const juce::File& folder, const std::vector<NativeName>& path,
                                                    const juce::MemoryBlock& bytes, std::string& why);

private:
    std::vector<QRV::Platform::NativePath> files, folders;
};

// The platform's side of NamedFiles: each true when it did.
bool writeNativeFile (const QRV::Platform::NativePath& file, const juce::MemoryBlock& bytes);
bool makeNativeFolder (const QRV::Platform::NativePath& folder);
bool removeNativeFolder (const QRV::Platform::NativePath& folder);
// Sets the time a file (a link: the link itself) was last modified.
bool setNativeModificationTime (const QRV::Platform::NativePath& file, juce::Time time);
} // namespace QrvTest
