#pragma once

#include "link/UdpStreamHub.h"

#include <memory>

namespace QRV
{
// Notes who is streaming to a port, through the stream hub: a second socket
// on the same port would take the hub's datagrams away on Linux.
class StreamingUnitListener : private UdpStreamHub::Listener
{
public:
    explicit StreamingUnitListener (int port);
    ~StreamingUnitListener() override;

    // Sender addresses in the order first heard, each once.
    juce::StringArray getSenders() const;

private:
    void datagramReceived (const juce::String& senderIp, const juce::String& text) override;
    void hubTick() override {}

    std::shared_ptr<UdpStreamHub> hub;
    const int port;
    bool subscribed = false;
    mutable juce::CriticalSection lock;
    juce::StringArray senders;
};
} // namespace QRV
