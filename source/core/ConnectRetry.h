#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace QRV
{
class CoreOwner;

// Connecting to an address the user chose: up to six attempts 500 ms apart,
// each bounded by the processor's own probe time-out. The probes run on the
// processor's worker pool, so the host's interface never waits for one. A
// newer sequence ends an older one, and so does a unit bound meanwhile: a
// late attempt must not unbind it. An attempt that another connect dropped
// counts as a failed one. Message thread only.
class ConnectRetry
{
public:
    static constexpr int attempts = 6;
    static constexpr int retryDelayMs = 500;

    using Done = std::function<void (bool connected)>;

    explicit ConnectRetry (CoreOwner& processor);

    // The attempt under way goes with it (the editor that asked is closing).
    ~ConnectRetry();

    // Starts a sequence; `done` hears whether the address was connected to.
    void start (const juce::String& address, Done done);

    // A sequence still waiting for its next attempt ends without an answer.
    void supersede() { ++sequence; }

private:
    void tryToConnect (const juce::String& address, int ofSequence, int attempt, Done done);
    void attemptEnded (const juce::String& address, int ofSequence, int attempt, Done done, bool ranToItsEnd);

    CoreOwner& processor;
    int sequence = 0;
    int attemptTicket = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ConnectRetry)
    JUCE_DECLARE_NON_COPYABLE (ConnectRetry)
};
} // namespace QRV
