/*
 * Points XDG_DATA_HOME at a fresh temporary folder for a scope, or at another folder through
 * pointAt. The destructor restores or unsets the variable, then deletes the temporary folder.
 */
#include "support/ScopedDataHome.h"

#include <cstdlib>

namespace QrvTest
{
ScopedDataHome::ScopedDataHome()
    : root (juce::File::createTempFile ("qrv-data-home"))
{
    root.createDirectory();

    if (const char* before = std::getenv ("XDG_DATA_HOME"))
    {
        hadPrevious = true;
        // Kept so the destructor can tell an empty variable from one that was absent.
        previous = before;
    }
    ::setenv ("XDG_DATA_HOME", root.getFullPathName().toRawUTF8(), 1);
}

void ScopedDataHome::pointAt (const juce::File& other)
{
    ::setenv ("XDG_DATA_HOME", other.getFullPathName().toRawUTF8(), 1);
}

ScopedDataHome::~ScopedDataHome()
{
    if (hadPrevious)
        ::setenv ("XDG_DATA_HOME", previous.toRawUTF8(), 1);
    else
        ::unsetenv ("XDG_DATA_HOME");

    root.deleteRecursively();
}
} // namespace QrvTest
