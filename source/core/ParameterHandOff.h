#pragma once

#include <juce_events/juce_events.h>

#include "base/UnitParameters.h"

#include <array>
#include <atomic>
#include <functional>

namespace QRV
{
// Carries parameter changes made on other threads (host automation on the
// audio thread, a state restore on a host thread) to the message thread.
// Posting takes no lock and allocates nothing: one fixed slot per parameter
// number keeps the latest value; the message thread collects them.
class ParameterHandOff : private juce::Timer
{
public:
    static constexpr int numSlots = UnitParameters::count;
    using Receiver = std::function<void (int number, float value)>;
    using Gate = std::function<bool()>;

    // The periodic delivery waits while `mayDeliver` answers false (none: never
    // waits); an explicit deliverPending does not.
    explicit ParameterHandOff (Receiver receiver, Gate mayDeliver = {});
    ~ParameterHandOff() override;

    // Any thread. Numbers outside the slot table are dropped.
    void post (int number, float value) noexcept;

    // Message thread: hands every waiting value to the receiver now.
    void deliverPending();

    // Any thread: the value waiting for `number`, if any, is not delivered
    // (a newer change of that parameter has been handled meanwhile).
    void drop (int number) noexcept;

private:
    void timerCallback() override;

    Receiver receiver;
    Gate mayDeliver;
    std::array<std::atomic<float>, numSlots> values {};
    std::array<std::atomic<bool>, numSlots> waiting {};
    std::atomic<bool> anyWaiting { false };
};
} // namespace QRV
