/*
 * Three clocks from POSIX and JUCE: JUCE's millisecond counter, wall time since the epoch, and a
 * steady count for deadlines that setting the system clock cannot move.
 */
#include "platform/Clock.h"

#include <chrono>
#include <juce_core/juce_core.h>

namespace QRV::Platform
{
uint32_t Clock::millisecondCounter()
{
    return juce::Time::getMillisecondCounter();
}

int64_t Clock::wallMillis()
{
    return juce::Time::currentTimeMillis();
}

int64_t Clock::monotonicMillis()
{
    using namespace std::chrono;
    return duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count();
}
} // namespace QRV::Platform
