#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace QrvTest
{
// Holds a file open as another program does for a moment (a virus scanner,
// a search indexer, a backup): on Windows shared for reading and writing but
// not for deletion, so that nothing can rename over the file or delete it
// while it is held; elsewhere open for reading, which stops neither. A thread
// of its own lets go after `milliseconds`, or at destruction if that comes
// first (a negative time: only then).
class ScopedFileHold
{
public:
    ScopedFileHold (const juce::File& file, int milliseconds);
    ~ScopedFileHold();

    ScopedFileHold (const ScopedFileHold&) = delete;
    ScopedFileHold& operator= (const ScopedFileHold&) = delete;

    // Whether the file could be opened (it is held from the constructor on).
    bool isHeld() const noexcept { return handle != noHandle; }

    // Whether a held file refuses to be renamed over (Windows).
    static bool stopsRenames();

private:
    static constexpr std::intptr_t noHandle = -1;
    // The platform's part.
    static std::intptr_t open (const juce::File& file);
    static void close (std::intptr_t held);

    void letGoAfter (int milliseconds);

    std::intptr_t handle = noHandle;
    std::mutex lock;
    std::condition_variable ended;
    bool ending = false;
    std::thread holder;
};
} // namespace QrvTest
