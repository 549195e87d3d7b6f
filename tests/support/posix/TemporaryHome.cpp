#include "support/TemporaryHome.h"

#include <cstdlib>

namespace QrvTest
{
TemporaryHome::TemporaryHome (const juce::String& name)
{
    if (const char* home = std::getenv ("HOME"))
        savedHome = home;
    folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, "", false);
    folder.createDirectory();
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
