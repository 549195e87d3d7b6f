#pragma once

#include <juce_core/juce_core.h>

namespace QRV::Platform
{
// The folders the system keeps its files in: the shell folders on Windows,
// the home and XDG folders elsewhere (one source file each).
class Folders
{
public:
    // Roaming application data (device settings file): CSIDL_APPDATA on
    // Windows, ~/.config on Linux.
    static juce::File roamingAppData();

    // The user's documents folder (presets): CSIDL_PERSONAL on Windows.
    static juce::File documents();

    // Local application data (log files): CSIDL_LOCAL_APPDATA on Windows,
    // $XDG_DATA_HOME or ~/.local/share on Linux.
    static juce::File localAppData();

    // Application data shared by all users (the editor settings):
    // CSIDL_COMMON_APPDATA on Windows; on Linux the first folder of
    // $XDG_CONFIG_DIRS, else /etc/xdg. Usually writable by administrators only.
    static juce::File commonAppData();

    // The home (profile) folder; the fallback for all of the above, never a root.
    static juce::File home();
};
} // namespace QRV::Platform
