#include "support/FullDisk.h"

namespace QrvTest
{
// Windows has no mount namespaces to make a small disk in.
std::optional<bool> runOnSmallDisk (const juce::File&, const std::function<bool (const juce::File&)>&)
{
    return std::nullopt;
}

void fillUp (const juce::File&) {}
} // namespace QrvTest
