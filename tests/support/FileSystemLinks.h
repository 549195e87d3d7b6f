#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <string>

namespace QrvTest
{
// File-system entries that aren't plain files, for the tests of hostile
// preset folders. Each returns false where the system can't make one.

// A FIFO at `file` (POSIX only: Windows pipes don't live in the file system).
bool makeFifo (const juce::File& file);
bool hasFifos();

// A symbolic link at `link` to `target` (relative to the link's folder, or absolute).
bool makeSymbolicLink (const juce::String& target, const juce::File& link);

// Opens the FIFO for writing without blocking, retrying until a reader has
// it open, `done` is set or the time runs out; then writes `bytes` to it.
// True when a reader was found.
bool feedFifoReader (const std::string& path, const std::string& bytes, const std::atomic<bool>& done, int timeoutMs);
} // namespace QrvTest
