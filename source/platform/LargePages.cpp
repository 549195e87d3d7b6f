#include "platform/LargePages.h"

#include <cstdint>

#if defined(__linux__)
 #include <sys/mman.h>
#endif

namespace QRV::Platform
{
void LargePages::advise (void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only whole large pages inside the buffer: the advice applies to the
    // address range, which may share its first and last pages with others.
    constexpr std::uintptr_t largePage = std::uintptr_t { 2 } << 20;
    const auto start = reinterpret_cast<std::uintptr_t> (data);
    const auto first = (start + largePage - 1) & ~(largePage - 1);
    const auto end = (start + bytes) & ~(largePage - 1);
    if (data != nullptr && end > first)
        ::madvise (reinterpret_cast<void*> (first), end - first, MADV_HUGEPAGE);
#else
    (void) data;
    (void) bytes;
#endif
}
} // namespace QRV::Platform
