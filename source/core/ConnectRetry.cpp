#include "core/ConnectRetry.h"

#include "core/CoreOwner.h"

namespace QRV
{
ConnectRetry::ConnectRetry (CoreOwner& owner) : processor (owner)
{
    // Posted retries hold weak references: the first one is made here, on
    // the message thread.
    const juce::WeakReference<ConnectRetry> firstReference (this);
}

void ConnectRetry::start (const juce::String& address, Done done)
{
    tryToConnect (address, ++sequence, 1, std::move (done));
}

void ConnectRetry::tryToConnect (const juce::String& address, int ofSequence, int attempt, Done done)
{
    if (ofSequence != sequence)
        return;
    if (attempt > 1 && processor.getConnectedIp().isNotEmpty())
    {
        done (processor.getConnectedIp() == address);
        return;
    }

    processor.connectToDevice (address, true);
    if (processor.getConnectedIp().isNotEmpty())
    {
        done (true);
        return;
    }
    if (attempt >= attempts)
    {
        done (false);
        return;
    }
    juce::Timer::callAfterDelay (retryDelayMs, [weak = juce::WeakReference<ConnectRetry> (this), address, ofSequence,
                                                attempt, done] {
        if (auto* self = weak.get())
            self->tryToConnect (address, ofSequence, attempt + 1, done);
    });
}
} // namespace QRV
