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

ConnectRetry::~ConnectRetry()
{
    supersede();
    if (attemptTicket != 0)
        processor.cancelConnect (attemptTicket);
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
    if (attempt > attempts)
    {
        done (false);
        return;
    }

    attemptTicket = processor.connectToDevice (
        address, true, [weak = juce::WeakReference<ConnectRetry> (this), address, ofSequence, attempt, done] (bool ranToItsEnd) {
            if (auto* self = weak.get())
                self->attemptEnded (address, ofSequence, attempt, done, ranToItsEnd);
        });
}

void ConnectRetry::attemptEnded (const juce::String& address, int ofSequence, int attempt, Done done, bool ranToItsEnd)
{
    attemptTicket = 0;
    if (ofSequence != sequence)
        return;
    if (ranToItsEnd && processor.getConnectedIp().isNotEmpty())
    {
        done (true);
        return;
    }
    if (ranToItsEnd && attempt >= attempts)
    {
        done (false);
        return;
    }

    // A dropped attempt waits too: the connect that dropped it may bind a
    // unit meanwhile, which the next attempt looks for first.
    juce::Timer::callAfterDelay (retryDelayMs, [weak = juce::WeakReference<ConnectRetry> (this), address, ofSequence,
                                                attempt, done] {
        if (auto* self = weak.get())
            self->tryToConnect (address, ofSequence, attempt + 1, done);
    });
}
} // namespace QRV
