#pragma once

#include <cstddef>

namespace QRV::Platform
{
// Asks the system to back a large, not yet touched buffer with large pages.
// Filling a picture of tens of megabytes takes one page fault per 4 KiB
// page otherwise, and on virtual machines those faults cost more than the
// decoding itself. Only advice: the buffer works the same either way, and
// where the system has no such pages (or the Windows build) nothing happens.
class LargePages
{
public:
    static void advise (void* data, std::size_t bytes);
};
} // namespace QRV::Platform
