#pragma once

#include "base/OnDemandThreadPool.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace QRV::Platform
{
class StopSignal;
}

// Sends parameter changes to the unit in batched HTTP requests, one request at
// a time. Never blocks its callers: they queue values from any thread, and
// every 5 ms the message thread sends what has collected, as long as the
// previous request has ended. A pending balance goes first and alone.
class KnobBatchProcessor : private juce::Timer
{
public:
    static constexpr int tickPeriodMs = 5;
    static constexpr int connectTimeoutMs = 300;
    static constexpr int replyIdleMs = 300;      // longest wait for the next part of a reply
    static constexpr int replyOverallMs = 600;   // longest time for the whole reply
    static constexpr std::size_t maxReplyBytes = 16 * 1024;
    static constexpr int stopWaitMs = 100;

    KnobBatchProcessor();
    ~KnobBatchProcessor() override;

    // Keeps the latest value per parameter (the unit's number "0" to "22")
    // for the next request; the address and port are taken as the target.
    // Values that aren't finite and IDs that aren't numbers are dropped.
    void queueKnobValue (const juce::String& parameterId, float deviceValue, const juce::String& deviceIp, int httpPort);

    // Keeps the balance for the next request, which then carries it alone.
    void queueBalance (float balance, const juce::String& deviceIp, int httpPort);

    // "/balance?" and the balance clamped to [-3, 3] (NaN as -3), rounded to
    // the nearest multiple of 0.5 (halves away from zero), without a trailing
    // ".0" and never as "-0".
    static juce::String buildBalancePath (float balance);

    // A value as it goes into a "/knob?" path: six significant digits in the
    // classic locale, whole numbers without a decimal point, 0 never as "-0".
    static juce::String formatKnobValue (float value);

    // Whether values or a balance wait for a tick, and whether a request is
    // under way: what a caller that must know a tick has passed waits on.
    bool hasPendingValues() const;
    bool isRequestUnderWay() const { return requestInFlight->load(); }

private:
    void timerCallback() override;
    juce::String takeNextPath (juce::String& address, int& port);

    static void sendHttpGet (const juce::String& address, int port, const juce::String& path,
                             const QRV::Platform::StopSignal& stop);

    mutable juce::CriticalSection lock;
    juce::HashMap<juce::String, juce::String> pendingValues { 101 };
    float balance = 0.0f;
    bool balancePending = false;
    QRV::OnDemandThreadPool sendPool { 1 };
    juce::String deviceIp;
    int httpPort = 80;

    // Shared with the running send job, which may outlive this object by a
    // little: it clears the flag and reads the signal in live memory.
    const std::shared_ptr<std::atomic<bool>> requestInFlight = std::make_shared<std::atomic<bool>> (false);
    const std::shared_ptr<QRV::Platform::StopSignal> stopSignal;

    JUCE_DECLARE_NON_COPYABLE (KnobBatchProcessor)
};
