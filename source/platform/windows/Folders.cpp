#include "platform/Folders.h"

#include "platform/windows/WindowsHeaders.h"

namespace QRV::Platform
{
namespace
{
    // A folder is usable when it is an absolute path other than a drive's root.
    bool isUsable (const juce::File& folder)
    {
        const auto path = folder.getFullPathName();
        return juce::File::isAbsolutePath (path) && folder.getParentDirectory() != folder;
    }

    juce::File orHome (const juce::File& folder)
    {
        return isUsable (folder) ? folder : Folders::home();
    }

    // A shell folder as it is, never created by asking for it.
    juce::File shellFolder (int csidl)
    {
        WCHAR path[MAX_PATH + 1] {};
        if (! ::SHGetSpecialFolderPathW (nullptr, path, csidl, FALSE))
            return {};
        return juce::File (juce::String (path));
    }
}

juce::File Folders::home()
{
    if (const auto profile = shellFolder (CSIDL_PROFILE); isUsable (profile))
        return profile;

    // No profile at all (a bare service account): the temporary folder
    // beats writing next to whatever the current directory happens to be.
    return juce::File::getSpecialLocation (juce::File::tempDirectory);
}

juce::File Folders::roamingAppData()
{
    return orHome (shellFolder (CSIDL_APPDATA));
}

juce::File Folders::documents()
{
    return orHome (shellFolder (CSIDL_PERSONAL));
}

juce::File Folders::localAppData()
{
    // The wide form of SHGetFolderPath: the ANSI one loses the characters of
    // a user name outside the code page.
    WCHAR path[MAX_PATH + 1] {};
    if (FAILED (::SHGetFolderPathW (nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path)))
        return home();
    return orHome (juce::File (juce::String (path)));
}

juce::File Folders::commonAppData()
{
    return orHome (shellFolder (CSIDL_COMMON_APPDATA));
}
} // namespace QRV::Platform
