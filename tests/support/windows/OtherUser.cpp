#include "support/OtherUser.h"

namespace QrvTest
{
// Under wine every file belongs to the one Unix user wine runs as, and
// Windows' own users and their rights are not played.
std::optional<std::string> OtherUser::run (const juce::File&, const std::function<std::string()>&) const
{
    return std::nullopt;
}

bool OtherUser::give (const juce::File&, int) const
{
    return false;
}
} // namespace QrvTest
