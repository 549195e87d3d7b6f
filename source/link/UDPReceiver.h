#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "link/UdpStreamHub.h"

#include <atomic>
#include <memory>

namespace QRV
{
// Receives the unit's data stream for one instance and supervises its
// heartbeat. While DEVICE_IP and a valid DEVICE_PORT are set it listens on
// that port through the shared hub, takes only datagrams sent from DEVICE_IP
// (checked once, as they arrive: a change of DEVICE_IP drops what waits),
// cuts each into the knobs and meter texts and stores them in
// UDP_JSON_DATA_KNOBS and UDP_JSON_DATA_COMP; UDP_CONNECTED and
// UDP_CONNECTION_REASON tell whether data is arriving.
//
// The hub calls datagramReceived and hubTick on its port thread; every write
// to the state tree is posted from there to the message thread, holding only
// a weak reference to the receiver.
class UDPReceiver : private juce::ValueTree::Listener,
                    public UdpStreamHub::Listener
{
public:
    static constexpr juce::uint32 heartbeatTimeoutMs = 3000;

    // The reasons written to UDP_CONNECTION_REASON.
    static constexpr const char* reasonReceiving = "Receiving data";
    static constexpr const char* reasonTimeout = "Heartbeat timeout";
    static constexpr const char* reasonStopped = "Receiver stopped";

    // Message thread. Subscribes to nothing until DEVICE_IP and DEVICE_PORT change.
    explicit UDPReceiver (juce::AudioProcessorValueTreeState& state);
    ~UDPReceiver() override;

    // Hub callbacks, on the port's thread.
    void datagramReceived (const juce::String& senderIp, const juce::String& text) override;
    void hubTick() override;

    // The port listened to, 0 for none. Message thread.
    int getSubscribedPort() const noexcept { return subscribedPort; }

    // DEVICE_PORT as a port number: 0 unless it holds a whole number 1..65535.
    static int portFromValue (const juce::var& value);

private:
    struct PendingTexts
    {
        juce::String knobsText, meterText;
    };

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    void bindValues();
    void followDevice();
    void rememberDeviceAddress();
    void setConnectionStatus (bool isConnected, const juce::String& reason);
    bool takeFromDevice (std::uint32_t sender, const juce::String& text);
    void postPendingTexts();
    void storePendingTexts();
    void storeStatus (bool isConnected, const juce::String& reason);

    juce::AudioProcessorValueTreeState& state;
    std::shared_ptr<UdpStreamHub> hub;
    int subscribedPort = 0;
    juce::Value devicePortValue, deviceIpValue, knobsTextValue, meterTextValue;
    std::atomic<bool> stopping { false };
    std::atomic<bool> connected { false };
    std::atomic<juce::uint32> lastReceiveTime { 0 };

    // The newest cut datagram waiting for the message thread. Datagrams that
    // arrive while one is waiting replace it, so a stalled message thread
    // finds one message per stall instead of one per datagram. The lock also
    // guards deviceAddress: DEVICE_IP for the port thread, which must not read
    // the state tree (0 while it is no IPv4 address).
    juce::CriticalSection pendingLock;
    std::uint32_t deviceAddress = 0;
    PendingTexts pending;
    bool hasPending = false;
    bool textsPosted = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (UDPReceiver)
    JUCE_DECLARE_NON_COPYABLE (UDPReceiver)
};
} // namespace QRV
