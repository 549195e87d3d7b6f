#include "link/UDPReceiver.h"

#include "base/Identifiers.h"
#include "link/UnitDatagram.h"
#include "platform/Clock.h"

#include <cmath>
#include <utility>

namespace QRV
{
UDPReceiver::UDPReceiver (juce::AudioProcessorValueTreeState& parameterState)
    : state (parameterState),
      hub (UdpStreamHub::getInstance())
{
    // The first weak reference must be made here, on the message thread; the
    // port thread only takes further ones from the existing master.
    const juce::WeakReference<UDPReceiver> firstReference (this);

    bindValues();
    rememberDeviceAddress();
    state.state.addListener (this);
}

UDPReceiver::~UDPReceiver()
{
    stopping.store (true);

    // Unsubscribing waits for the port's listener lock: no callback runs on
    // this object once it has returned.
    if (subscribedPort != 0)
    {
        hub->unsubscribe (subscribedPort, this);
        subscribedPort = 0;
    }

    state.state.removeListener (this);
    masterReference.clear();
}

//==============================================================================
int UDPReceiver::portFromValue (const juce::var& value)
{
    juce::int64 number = 0;

    if (value.isInt() || value.isInt64())
        number = static_cast<juce::int64> (value);
    else if (value.isDouble())
    {
        const auto asDouble = static_cast<double> (value);
        if (! (asDouble >= 1.0 && asDouble <= 65535.0) || asDouble != std::floor (asDouble))
            return 0;
        number = static_cast<juce::int64> (asDouble);
    }
    else if (value.isString())
    {
        // A tree restored from XML holds its numbers as text.
        const auto text = value.toString();
        if (text.isEmpty() || text.length() > 5 || ! text.containsOnly ("0123456789"))
            return 0;
        number = text.getLargeIntValue();
    }

    return number >= 1 && number <= 65535 ? static_cast<int> (number) : 0;
}

void UDPReceiver::bindValues()
{
    auto& tree = state.state;
    devicePortValue.referTo (tree.getPropertyAsValue (DEVICE_PORT, nullptr));
    deviceIpValue.referTo (tree.getPropertyAsValue (DEVICE_IP, nullptr));
    knobsTextValue.referTo (tree.getPropertyAsValue (UDP_JSON_DATA_KNOBS, nullptr));
    meterTextValue.referTo (tree.getPropertyAsValue (UDP_JSON_DATA_COMP, nullptr));
}

void UDPReceiver::rememberDeviceAddress()
{
    const auto address = UnitDatagram::parseIpv4 (deviceIpValue.toString()).value_or (0);

    // What waits came from the unit that was let go or changed.
    const juce::ScopedLock sl (pendingLock);
    if (address != deviceAddress)
    {
        deviceAddress = address;
        hasPending = false;
    }
}

void UDPReceiver::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The root only: DEVICE_IP also names a property of the unit list's children.
    if (tree != state.state || (property != DEVICE_IP && property != DEVICE_PORT))
        return;

    if (property == DEVICE_IP)
        rememberDeviceAddress();

    followDevice();
}

void UDPReceiver::valueTreeRedirected (juce::ValueTree&)
{
    // The new tree's connection properties are carried over by whoever
    // replaced it; their changes arrive as property changes.
    bindValues();
    rememberDeviceAddress();
}

void UDPReceiver::followDevice()
{
    const auto port = portFromValue (devicePortValue.getValue());

    if (deviceIpValue.toString().isNotEmpty() && port != 0)
    {
        if (port == subscribedPort)
            return;

        if (subscribedPort != 0)
            hub->unsubscribe (subscribedPort, this);

        lastReceiveTime.store (Platform::Clock::millisecondCounter());
        subscribedPort = hub->subscribe (port, this) ? port : 0;
        return;
    }

    if (subscribedPort != 0)
    {
        hub->unsubscribe (subscribedPort, this);
        subscribedPort = 0;
        setConnectionStatus (false, reasonStopped);
    }
}

//==============================================================================
void UDPReceiver::datagramReceived (const juce::String& senderIp, const juce::String& text)
{
    if (stopping.load())
        return;

    if (! takeFromDevice (UnitDatagram::parseIpv4 (senderIp).value_or (0), text))
        return;

    setConnectionStatus (true, reasonReceiving);
}

void UDPReceiver::hubTick()
{
    if (stopping.load() || ! connected.load())
        return;

    const auto silence = Platform::Clock::elapsedSince (lastReceiveTime.load(), Platform::Clock::millisecondCounter());
    if (silence > heartbeatTimeoutMs)
        setConnectionStatus (false, reasonTimeout);
}

bool UDPReceiver::takeFromDevice (std::uint32_t sender, const juce::String& text)
{
    bool mustPost = false;
    {
        const juce::ScopedLock sl (pendingLock);
        if (deviceAddress == 0 || sender != deviceAddress)
            return false;

        // Any datagram from the unit feeds the heartbeat, also one that can't be cut.
        lastReceiveTime.store (Platform::Clock::millisecondCounter());

        auto parts = UnitDatagram::split (text);
        if (! parts.has_value())
            return true;

        pending = { std::move (parts->knobsText), std::move (parts->meterText) };
        hasPending = true;
        mustPost = ! textsPosted;
        textsPosted = true;
    }

    if (mustPost)
        postPendingTexts();
    return true;
}

void UDPReceiver::postPendingTexts()
{
    const juce::WeakReference<UDPReceiver> weakThis (this);
    const auto posted = juce::MessageManager::callAsync ([weakThis] {
        if (auto* receiver = weakThis.get())
            receiver->storePendingTexts();
    });

    if (! posted)
    {
        const juce::ScopedLock sl (pendingLock);
        textsPosted = false;
    }
}

void UDPReceiver::storePendingTexts()
{
    PendingTexts texts;
    {
        const juce::ScopedLock sl (pendingLock);
        textsPosted = false;
        if (! std::exchange (hasPending, false))
            return;
        texts = pending;
    }

    knobsTextValue = texts.knobsText;
    meterTextValue = texts.meterText;
}

void UDPReceiver::setConnectionStatus (bool isConnected, const juce::String& reason)
{
    if (stopping.load() || connected.exchange (isConnected) == isConnected)
        return;

    const juce::WeakReference<UDPReceiver> weakThis (this);
    juce::MessageManager::callAsync ([weakThis, isConnected, reason] {
        if (auto* receiver = weakThis.get())
            receiver->storeStatus (isConnected, reason);
    });
}

void UDPReceiver::storeStatus (bool isConnected, const juce::String& reason)
{
    // Listeners of UDP_CONNECTED see the new flag before the new reason.
    state.state.setProperty (UDP_CONNECTED, isConnected, nullptr);
    state.state.setProperty (UDP_CONNECTION_REASON, reason, nullptr);
}
} // namespace QRV
