/*
 * Owns the instance's broadcaster, HTTP client, device finder and UDP receiver, and forwards the
 * device management's calls to them. open() builds the objects on the state tree, and the
 * shut-down calls release them. Each forwarding call checks its object first and, when it is gone,
 * answers a fixed value: -1, "Error", an empty string, an empty list, TcpIp::probeNoSocket, or 1
 * from isDeviceAnswering. Calls without a stop argument use the instance's own signal; the others
 * use the caller's.
 */
#include "core/DeviceLink.h"

#include "base/Identifiers.h"
#include "link/UDPReceiver.h"
#include "qrv_broadcast/Broadcast.h"
#include "qrv_device_finder/DeviceFinder.h"
#include "qrv_tcp_ip/TcpIp.h"

namespace QRV
{
// The instance's signal is shared, so makeAttemptStop can derive follow-on signals from it.
DeviceLink::DeviceLink (std::shared_ptr<Platform::StopSignal> stopSignal) : stop (std::move (stopSignal)) {}

DeviceLink::~DeviceLink() = default;

void DeviceLink::open (juce::AudioProcessorValueTreeState& apvts, const juce::String& fallbackAddress)
{
    auto& state = apvts.state;
    const auto name = state.getProperty (DEVICE_NAME).toString();
    broadcast = std::make_shared<Broadcast> (name, state);
    broadcast->setFallbackAddress (fallbackAddress);
    // What a search finds is bound only by the adoption, once it has decided.
    broadcast->leaveBindingToOwner (true);
    tcpIp = std::make_shared<TcpIp> (name, state);
    // The finder is built last because it takes references to the client and the broadcaster.
    deviceFinder = std::make_shared<DeviceFinder> (*tcpIp, *broadcast, state);
    deviceFinder->leaveBindingToOwner (true);
    udpReceiver = std::make_unique<UDPReceiver> (apvts);
}

void DeviceLink::requestStop()
{
    if (broadcast != nullptr)
        broadcast->requestStop();
}

void DeviceLink::closeReceiver()
{
    // The receiver is released on its own, so the stream can end before the other objects go.
    udpReceiver.reset();
}

void DeviceLink::close()
{
    tcpIp.reset();
    broadcast.reset();
    deviceFinder.reset();
}

//==============================================================================
int DeviceLink::probe (const juce::String& address)
{
    // Passes the instance's own signal, so only the instance's going cuts this probe short.
    return tcpIp != nullptr ? tcpIp->probeConnection (address, stop.get()) : TcpIp::probeNoSocket;
}

int DeviceLink::probe (const juce::String& address, const Platform::StopSignal& attemptStop)
{
    return tcpIp != nullptr ? tcpIp->probeConnection (address, &attemptStop) : TcpIp::probeNoSocket;
}

int DeviceLink::checkRightDevice (const Platform::StopSignal& attemptStop)
{
    return deviceFinder != nullptr ? deviceFinder->CheckRightDevice (&attemptStop) : -1;
}

juce::String DeviceLink::serialOf (const juce::String& address)
{
    // Delegates to the two-argument form with the instance's own stop signal.
    return serialOf (address, *stop);
}

int DeviceLink::portOf (const juce::String& address)
{
    return portOf (address, *stop);
}

juce::String DeviceLink::serialOf (const juce::String& address, const Platform::StopSignal& searchStop)
{
    return deviceFinder != nullptr ? deviceFinder->GetSerialFromDevice (address, &searchStop) : juce::String ("Error");
}

int DeviceLink::portOf (const juce::String& address, const Platform::StopSignal& searchStop)
{
    return deviceFinder != nullptr ? deviceFinder->GetPortFromDevice (address, &searchStop) : -1;
}

int DeviceLink::findDevice (const Platform::StopSignal& searchStop)
{
    return deviceFinder != nullptr ? deviceFinder->FindDevice (&searchStop) : -1;
}

int DeviceLink::isDeviceAnswering (const juce::String& address)
{
    // Without a finder it answers 1, which streamChanged does not treat as a loss, because only a
    // negative answer means the unit stopped answering.
    return deviceFinder != nullptr ? deviceFinder->IsDeviceAnswering (address, stop.get()) : 1;
}

void DeviceLink::setConnectedIp (const juce::String& address)
{
    if (tcpIp != nullptr)
        tcpIp->setConnectedIp (address);
}

DeviceLink::UnitList DeviceLink::broadcastResults()
{
    UnitList units;
    // Pairs with an empty address or identifier are dropped.
    if (broadcast != nullptr)
        for (const auto& [address, identifier] : broadcast->getFoundPairs())
            if (address.isNotEmpty() && identifier.isNotEmpty())
                units.push_back ({ address, identifier });
    return units;
}

juce::String DeviceLink::lastFoundAddress()
{
    // Prefers the broadcaster's last find, then the client's connected address, and otherwise
    // gives an empty string.
    if (broadcast != nullptr)
        if (auto last = broadcast->getLastFoundAddress(); last.isNotEmpty())
            return last;
    return tcpIp != nullptr ? tcpIp->getSlaveConnectedIp() : juce::String();
}

void DeviceLink::broadcastToAllInterfaces()
{
    if (broadcast != nullptr)
        broadcast->broadcastToAllInterfaces();
}
} // namespace QRV
