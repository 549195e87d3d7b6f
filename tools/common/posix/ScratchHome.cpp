/*
 * Gives the whole program a fresh home folder under /tmp by pointing HOME and the XDG data and
 * config variables into it. The destructor deletes that folder again.
 */
#include "common/ScratchHome.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

ScratchHome::ScratchHome (const std::string& prefix) : path ("/tmp/" + prefix + "-XXXXXX")
{
    // mkdtemp fills in the XXXXXX in place, so path then holds the real folder name. On failure
    // path is cleared, which leaves the environment untouched and tells the destructor to delete
    // nothing.
    if (::mkdtemp (path.data()) == nullptr)
    {
        path.clear();
        return;
    }
    ::setenv ("HOME", path.c_str(), 1);
    ::setenv ("XDG_DATA_HOME", (path + "/.local/share").c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", (path + "/.config").c_str(), 1);
    ::setenv ("XDG_CONFIG_DIRS", (path + "/xdg-common").c_str(), 1);
}

ScratchHome::~ScratchHome()
{
    if (! path.empty())
        juce::File (path).deleteRecursively();
}
