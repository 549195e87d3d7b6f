#include "platform/Folders.h"

#include <cstdlib>

namespace QRV::Platform
{
namespace
{
    // A folder is usable when it is an absolute path other than the root.
    bool isUsable (const juce::File& folder)
    {
        const auto path = folder.getFullPathName();
        return juce::File::isAbsolutePath (path) && folder != juce::File ("/");
    }

    juce::File orHome (const juce::File& folder)
    {
        return isUsable (folder) ? folder : Folders::home();
    }
}

juce::File Folders::home()
{
    const auto viaJuce = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    if (isUsable (viaJuce))
        return viaJuce;

    // No home at all (a bare service account): a private folder under /tmp
    // beats writing next to whatever the current directory happens to be.
    return juce::File::getSpecialLocation (juce::File::tempDirectory);
}

juce::File Folders::roamingAppData()
{
    return orHome (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
}

juce::File Folders::documents()
{
    return orHome (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
}

juce::File Folders::localAppData()
{
    if (const char* xdg = std::getenv ("XDG_DATA_HOME"); xdg != nullptr && juce::File::isAbsolutePath (xdg))
        return orHome (juce::File (xdg));

    return home().getChildFile (".local").getChildFile ("share");
}

juce::File Folders::commonAppData()
{
    if (const char* xdg = std::getenv ("XDG_CONFIG_DIRS"); xdg != nullptr)
    {
        const auto first = juce::String (xdg).upToFirstOccurrenceOf (":", false, false);
        if (juce::File::isAbsolutePath (first) && isUsable (juce::File (first)))
            return juce::File (first);
    }
    return juce::File ("/etc/xdg");
}
} // namespace QRV::Platform
