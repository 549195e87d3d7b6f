#include "support/FileSizeLimit.h"

namespace QrvTest
{
// Windows has no per-process limit on file sizes.
ScopedFileSizeLimit::ScopedFileSizeLimit (juce::int64) {}

ScopedFileSizeLimit::~ScopedFileSizeLimit() = default;
} // namespace QrvTest
