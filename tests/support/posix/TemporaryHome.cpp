#include "support/TemporaryHome.h"

#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>

namespace QrvTest
{
TemporaryHome::TemporaryHome (const juce::String& name)
{
    if (const char* home = std::getenv ("HOME"))
        savedHome = home;
    // Test programs run side by side: a name is only ours once mkdir made it
    // (another process may have picked the same free name a moment before).
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        folder = temp.getNonexistentChildFile (name, "", false);
        if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0 || errno != EEXIST)
            break;
    }
    ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
}

TemporaryHome::~TemporaryHome()
{
    if (savedHome.has_value())
        ::setenv ("HOME", savedHome->c_str(), 1);
    else
        ::unsetenv ("HOME");
    folder.deleteRecursively();
}
} // namespace QrvTest
