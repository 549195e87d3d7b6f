#pragma once

#include <cstdint>
#include <string>

namespace QRV::Platform
{
// Dotted IPv4 text and host-order values. Parsing is strict (inet_pton):
// four decimal parts of 0 to 255 and nothing else, so "192.168.1.300",
// "10.1" or "1.2.3.4\r\nX" are rejected rather than read as some other host.
class Ipv4Address
{
public:
    static bool parse (const std::string& text, std::uint32_t& hostOrderAddress);

    // "a.b.c.d", highest byte first, without leading zeros.
    static std::string format (std::uint32_t hostOrderAddress);

    // True for an address one host can be sent to on its own: not 0.0.0.0,
    // not multicast, not the reserved block above it, not 255.255.255.255.
    static bool isUnicast (std::uint32_t hostOrderAddress);
};
} // namespace QRV::Platform
