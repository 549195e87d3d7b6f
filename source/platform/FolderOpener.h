#pragma once

#include <juce_core/juce_core.h>

namespace QRV::Platform
{
// Shows a folder in the desktop's file browser. The path is handed over as
// one argument, never through a shell, so no character in it can change
// what runs (JUCE's revealToUser runs a shell command line on Linux).
class FolderOpener
{
public:
    static void open (const juce::File& folder);
};
} // namespace QRV::Platform
