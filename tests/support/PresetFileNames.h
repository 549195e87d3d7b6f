#pragma once

#include "support/NamedFiles.h"

#include <vector>

namespace QrvTest
{
// Preset files whose names are not plain text, or don't lead back to their
// file when taken as text, with the names the preset list shows for them.
struct PresetFileName
{
    const char* description;
    std::vector<NativeName> path; // below the presets folder, the file's name last
    juce::String shown;
};

const std::vector<PresetFileName>& presetFileNames();
} // namespace QrvTest
