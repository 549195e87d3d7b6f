#include "qrv_tcp_ip/TcpIp.h"

namespace QRV
{
TcpIp::TcpIp (const juce::String& name, juce::ValueTree& tree)
    : state (tree), deviceName (name)
{
}

TcpIp::~TcpIp() = default;
} // namespace QRV
