#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>

namespace QrvTest
{
void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMilliseconds);
    while (! condition())
    {
        if (static_cast<int32_t> (juce::Time::getMillisecondCounter() - deadline) >= 0)
            return condition();
        pumpMessages (10);
    }
    return true;
}
} // namespace QrvTest
