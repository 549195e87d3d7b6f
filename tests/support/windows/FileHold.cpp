#include "support/FileHold.h"

#include <windows.h>

namespace QrvTest
{
bool ScopedFileHold::stopsRenames()
{
    return true;
}

// As a scanner opens a file: reading and writing shared, deletion (which a
// rename over the file needs) not.
std::intptr_t ScopedFileHold::open (const juce::File& file)
{
    const auto held =
        ::CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return held == INVALID_HANDLE_VALUE ? noHandle : (std::intptr_t) held;
}

void ScopedFileHold::close (std::intptr_t held)
{
    ::CloseHandle ((HANDLE) held);
}
} // namespace QrvTest
