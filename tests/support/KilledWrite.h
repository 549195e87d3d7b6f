#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace QrvTest
{
// Runs `write` in a child process whose files can't grow past `bytes`, with
// the system's default action for a write past it: the child is killed
// part-way through, as a crash or a power cut cuts a save off. True when it
// was killed so; false where there is no such limit (Windows).
bool runKilledAtFileSize (juce::int64 bytes, const std::function<void()>& write);
} // namespace QrvTest
