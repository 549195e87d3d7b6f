#pragma once

#include <functional>

namespace QrvTest
{
// Runs the message loop for the given time.
void pumpMessages (int milliseconds);

// Runs the message loop until the condition holds or the time runs out;
// returns the condition's last value.
bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds);
} // namespace QrvTest
