/*
 * Runs the JUCE message loop for tests, either for a set time or in 10 ms slices until a condition
 * holds.
 */
#include "support/MessageLoop.h"

#include "support/Polling.h"

#include <juce_events/juce_events.h>

namespace QrvTest
{
void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    return pollUntil (condition, timeoutMilliseconds, [] { pumpMessages (10); });
}
} // namespace QrvTest
