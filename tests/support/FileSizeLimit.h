#pragma once

#include <juce_core/juce_core.h>

namespace QrvTest
{
// While alive, no file of this process can grow past `bytes`: a write beyond
// it fails as on a full disk (POSIX's file size limit, "File too large").
// Where the system has no such limit (Windows) it is not active.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (juce::int64 bytes);
    ~ScopedFileSizeLimit();

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

    bool isActive() const noexcept { return active; }

private:
    bool active = false;
    juce::int64 savedSoftLimit = 0;
    void (*savedSignalHandler) (int) = nullptr;
};
} // namespace QrvTest
