/*
 * Points XDG_CONFIG_DIRS at a folder for the object's life, then restores the earlier value, or
 * unsets the variable if it had none.
 */
#include "support/CommonAppData.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace QrvTest
{
namespace
{
    constexpr const char* variable = "XDG_CONFIG_DIRS";
    using Saved = std::optional<std::string>;
}

ScopedCommonAppData::ScopedCommonAppData (const juce::File& folder)
{
    const char* before = std::getenv (variable);
    // Copies the value out, since getenv's pointer can go stale once setenv changes the variable.
    previous = std::make_shared<Saved> (before != nullptr ? Saved (before) : Saved());
    ::setenv (variable, folder.getFullPathName().toRawUTF8(), 1);
}

ScopedCommonAppData::~ScopedCommonAppData()
{
    const auto& before = *static_cast<Saved*> (previous.get());
    if (before.has_value())
        ::setenv (variable, before->c_str(), 1);
    else
        ::unsetenv (variable);
}
} // namespace QrvTest
