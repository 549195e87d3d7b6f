#include "platform/AppendFile.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace QRV::Platform
{
bool AppendFile::append (const std::string& path, const std::string& bytes)
{
    if (path.empty() || path.find ('\0') != std::string::npos)
        return false;

    int descriptor = -1;
    do
        descriptor = ::open (path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0644);
    while (descriptor < 0 && errno == EINTR);

    if (descriptor < 0)
        return false;

    // One write and no retry of a remainder: a second write could land
    // after another writer's line and split this one.
    ssize_t written = -1;
    do
        written = ::write (descriptor, bytes.data(), bytes.size());
    while (written < 0 && errno == EINTR);

    ::close (descriptor);
    return written == static_cast<ssize_t> (bytes.size());
}

bool AppendFile::appendText (const std::string& path, const std::string& text)
{
    return append (path, text);
}
} // namespace QRV::Platform
