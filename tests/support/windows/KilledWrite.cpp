#include "support/KilledWrite.h"

namespace QrvTest
{
// Windows has no per-process limit on file sizes to cut a write off with.
bool runKilledAtFileSize (juce::int64, const std::function<void()>&)
{
    return false;
}
} // namespace QrvTest
