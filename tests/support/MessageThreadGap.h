#pragma once

#include <juce_events/juce_events.h>

namespace QrvTest
{
// The host's own timer on its message thread: it ticks every 20 ms and
// keeps the longest time between two of its ticks, which is how long the
// host's interface stood still at most (nothing drawn, no input taken) while
// it ran. Made, read and ended on the message thread.
class MessageThreadGap : private juce::Timer
{
public:
    static constexpr int tickMs = 20;

    MessageThreadGap()
    {
        last = juce::Time::getMillisecondCounterHiRes();
        startTimer (tickMs);
    }

    ~MessageThreadGap() override { stopTimer(); }

    // The longest gap so far, the time since the last tick included.
    double longestMs() const
    {
        const auto sinceLast = juce::Time::getMillisecondCounterHiRes() - last;
        return juce::jmax (longest, sinceLast);
    }

    int ticks() const noexcept { return count; }

private:
    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        longest = juce::jmax (longest, now - last);
        last = now;
        ++count;
    }

    double last = 0.0;
    double longest = 0.0;
    int count = 0;
};
} // namespace QrvTest
