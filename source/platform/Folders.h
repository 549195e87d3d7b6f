#pragma once

#include <juce_core/juce_core.h>

namespace QRV::Platform
{
// The folders the system keeps its files in. Replaces the Windows
// shell-folder calls; a Windows port changes only this class.
class Folders
{
public:
    // Roaming application data (device settings file). ~/.config on Linux.
    static juce::File roamingAppData();

    // The user's documents folder (presets).
    static juce::File documents();

    // Local application data (log files): $XDG_DATA_HOME or ~/.local/share.
    static juce::File localAppData();

    // Application data shared by all users (the editor settings): the first
    // folder of $XDG_CONFIG_DIRS, else /etc/xdg. Usually writable by root only.
    static juce::File commonAppData();

    // The home folder; the fallback for all of the above, never the root.
    static juce::File home();
};
} // namespace QRV::Platform
