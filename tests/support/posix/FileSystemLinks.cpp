/*
 * Creates FIFOs and symbolic links with the POSIX calls and writes bytes to a FIFO once a reader
 * has it open. Each helper reports success as a bool, and hasFifos tells callers that FIFOs exist
 * here.
 */
#include "support/FileSystemLinks.h"

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QrvTest
{
bool makeFifo (const juce::File& file)
{
    return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
}

bool hasFifos() { return true; }

bool makeSymbolicLink (const juce::String& target, const juce::File& link)
{
    return ::symlink (target.toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
}

// A non-blocking write-only open of a FIFO fails until a reader has it open, so the loop retries
// every millisecond until the open succeeds, done is set, or the deadline passes. True means a
// reader was reached, not how many bytes it got.
bool feedFifoReader (const std::string& path, const std::string& bytes, const std::atomic<bool>& done, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! done && std::chrono::steady_clock::now() < deadline)
    {
        const int fd = ::open (path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
        {
            [[maybe_unused]] const auto written = ::write (fd, bytes.data(), bytes.size());
            ::close (fd);
            return true;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return false;
}
} // namespace QrvTest
