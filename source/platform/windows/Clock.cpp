#include "platform/Clock.h"

#include "platform/windows/WindowsHeaders.h"

#include <juce_core/juce_core.h>

namespace QRV::Platform
{
uint32_t Clock::millisecondCounter()
{
    // The multimedia timer: milliseconds since Windows started, wrapping
    // after 49.7 days.
    return static_cast<uint32_t> (::timeGetTime());
}

int64_t Clock::wallMillis()
{
    return juce::Time::currentTimeMillis();
}

int64_t Clock::monotonicMillis()
{
    return static_cast<int64_t> (::GetTickCount64());
}
} // namespace QRV::Platform
