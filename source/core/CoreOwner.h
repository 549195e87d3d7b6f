#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

#include "platform/StopSignal.h"

namespace QRV
{
// The processor as core's collaborators see it: the juce::AudioProcessor that
// owns them, with the few entry points they call back into. It lets them stand
// below the processor. A weak reference to it tells a posted call whether the
// instance still exists.
class CoreOwner : public juce::AudioProcessor
{
public:
    using PoolJob = std::function<void (const Platform::StopSignal&)>;

    // Runs a job on the worker pool. The job gets the instance's stop signal:
    // every wait inside it must be cut short by it.
    virtual void runPoolJob (PoolJob job) = 0;

    // A connect by address; the address it accepted is getConnectedIp's.
    // The unit's probe runs on the worker pool and its outcome is applied on
    // the message thread; `ended` then hears true. A newer connect, a rescan
    // or a host bypass drops an attempt still under way: its `ended` hears
    // false at once and its outcome is never applied. Returns the attempt's
    // ticket for cancelConnect (0 for the empty address, which only clears).
    using ConnectEnded = std::function<void (bool ranToItsEnd)>;
    virtual int connectToDevice (const juce::String& address, bool resetResync = true, ConnectEnded ended = {}) = 0;
    virtual const juce::String& getConnectedIp() const noexcept = 0;

    // Drops the attempt of that ticket if it is still under way; any one.
    virtual void cancelConnect (int ticket) = 0;
    virtual void cancelAnyConnect() = 0;

    // A unit a reconnect search found, handed to the adoption (message thread).
    virtual void confirmReconnect (const juce::String& address, const juce::String& serial, int port,
                                   const juce::String& rememberedSerial) = 0;

protected:
    explicit CoreOwner (const BusesProperties& buses);

    // Ends every weak reference to the owner: its destructor calls this once
    // nothing runs on its behalf any more.
    void clearOwnerReferences() { masterReference.clear(); }

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (CoreOwner)
    JUCE_DECLARE_NON_COPYABLE (CoreOwner)
};
} // namespace QRV
