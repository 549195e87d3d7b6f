#pragma once

#include <juce_core/juce_core.h>

namespace Service
{
// A file of ours that exists but can't be read as what it should be is never
// overwritten in silence: it is moved beside itself under a name that says so
// ("<name>.damaged", then "<name>.damaged-2" ...), so the user can still get
// at it after the program has started over from its defaults.
class DamagedFile
{
public:
    static constexpr const char* suffix = ".damaged";

    // Moves `file` aside and returns where it now is; a null File when
    // `file` does not exist or could be neither moved nor copied aside.
    static juce::File keepAside (const juce::File& file);

    // The first free name beside `file` for its damaged copy.
    static juce::File asideName (const juce::File& file);
};
} // namespace Service
