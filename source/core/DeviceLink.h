#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "base/DeviceList.h"
#include "platform/StopSignal.h"

#include <memory>
#include <tuple>

namespace QRV
{
class Broadcast;
class DeviceFinder;
class TcpIp;
class UDPReceiver;

// The instance's link objects (broadcaster, HTTP client, device finder, UDP
// receiver) and the calls the device management makes through them. Each
// call is bounded by its own time-out and cut short by the instance's stop
// signal where it takes one; without the object it answers as a failure.
class DeviceLink
{
public:
    using UnitList = DeviceList::Units;
    using Holders = std::tuple<std::shared_ptr<TcpIp>, std::shared_ptr<DeviceFinder>, std::shared_ptr<Broadcast>>;

    explicit DeviceLink (std::shared_ptr<Platform::StopSignal> stop);
    ~DeviceLink();

    // Creates the link objects on the parameter state's tree; no network work.
    void open (juce::AudioProcessorValueTreeState& apvts, const juce::String& fallbackAddress);

    // Shut-down, in the destructor's order: stop a discovery pass, let go of
    // the stream, then free the rest.
    void requestStop();
    void closeReceiver();
    void close();

    bool canCheckTheUnit() const { return tcpIp != nullptr && deviceFinder != nullptr; }

    // Kept by a pool job, so that what it calls outlives the instance's wait.
    Holders keepAlive() const { return { tcpIp, deviceFinder, broadcast }; }
    std::shared_ptr<Broadcast> broadcaster() const { return broadcast; }

    // A stop signal for one attempt (a search, a connect) that the instance's
    // going stops too.
    std::shared_ptr<Platform::StopSignal> makeAttemptStop() const { return Platform::StopSignal::createFollowing (stop); }

    int probe (const juce::String& address);
    // A probe that `attemptStop` cuts short, for an attempt that can be
    // superseded; its owner stops it when the instance goes.
    int probe (const juce::String& address, const Platform::StopSignal& attemptStop);
    // Whether the unit at DEVICE_IP is the one SERIAL names (1), asked for a
    // restore that a newer one can supersede: `attemptStop` cuts it short.
    int checkRightDevice (const Platform::StopSignal& attemptStop);
    juce::String serialOf (const juce::String& address);
    int portOf (const juce::String& address);
    // For a search: cut short by its own stop signal, which its owner gives
    // when the search is superseded and which the instance's going gives too.
    juce::String serialOf (const juce::String& address, const Platform::StopSignal& searchStop);
    int portOf (const juce::String& address, const Platform::StopSignal& searchStop);
    int findDevice (const Platform::StopSignal& searchStop);
    int isDeviceAnswering (const juce::String& address);
    void setConnectedIp (const juce::String& address);
    UnitList broadcastResults();
    juce::String lastFoundAddress();
    void broadcastToAllInterfaces();

private:
    const std::shared_ptr<Platform::StopSignal> stop;
    std::shared_ptr<DeviceFinder> deviceFinder;
    std::shared_ptr<TcpIp> tcpIp;
    std::shared_ptr<Broadcast> broadcast;
    std::unique_ptr<UDPReceiver> udpReceiver;

    JUCE_DECLARE_NON_COPYABLE (DeviceLink)
};
} // namespace QRV
