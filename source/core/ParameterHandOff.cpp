/*
 * Carries parameter changes from any thread to the message thread through one fixed slot per
 * parameter number. post stores the latest value and raises that slot's waiting flag and a shared
 * one. A 5 ms timer (when the gate allows), or an explicit deliverPending, hands every raised slot
 * to the receiver in ascending number order.
 */
#include "core/ParameterHandOff.h"

namespace QRV
{
namespace
{
    constexpr int pollPeriodMs = 5;
}

ParameterHandOff::ParameterHandOff (Receiver r, Gate gate) : receiver (std::move (r)), mayDeliver (std::move (gate))
{
    startTimer (pollPeriodMs);
}

ParameterHandOff::~ParameterHandOff()
{
    stopTimer();
}

void ParameterHandOff::timerCallback()
{
    if (! mayDeliver || mayDeliver())
        deliverPending();
}

void ParameterHandOff::post (int number, float value) noexcept
{
    if (number < 0 || number >= numSlots)
        return;

    values[(size_t) number].store (value, std::memory_order_relaxed);
    waiting[(size_t) number].store (true, std::memory_order_release);
    anyWaiting.store (true, std::memory_order_release);
}

void ParameterHandOff::drop (int number) noexcept
{
    if (number >= 0 && number < numSlots)
        waiting[(size_t) number].store (false, std::memory_order_release);
}

void ParameterHandOff::deliverPending()
{
    // The shared flag is cleared before the slots are scanned, so a post that lands during the
    // loop raises it again and is picked up on the next round rather than lost.
    if (! anyWaiting.exchange (false, std::memory_order_acq_rel))
        return;

    for (int number = 0; number < numSlots; ++number)
        if (waiting[(size_t) number].exchange (false, std::memory_order_acq_rel))
            receiver (number, values[(size_t) number].load (std::memory_order_relaxed));
}
} // namespace QRV
