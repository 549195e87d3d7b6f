#include "support/FileHold.h"

#include <fcntl.h>
#include <unistd.h>

namespace QrvTest
{
// POSIX has no share modes: an open file is renamed over and deleted as any,
// and its holder keeps reading the old bytes.
bool ScopedFileHold::stopsRenames()
{
    return false;
}

std::intptr_t ScopedFileHold::open (const juce::File& file)
{
    const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    return descriptor < 0 ? noHandle : (std::intptr_t) descriptor;
}

void ScopedFileHold::close (std::intptr_t held)
{
    ::close ((int) held);
}
} // namespace QrvTest
