#include "platform/Ipv4Address.h"

#include <arpa/inet.h>

namespace QRV::Platform
{
bool Ipv4Address::parse (const std::string& text, std::uint32_t& hostOrderAddress)
{
    in_addr parsed {};
    if (text.find ('\0') != std::string::npos || ::inet_pton (AF_INET, text.c_str(), &parsed) != 1)
        return false;

    hostOrderAddress = ntohl (parsed.s_addr);
    return true;
}

std::string Ipv4Address::format (std::uint32_t hostOrderAddress)
{
    return std::to_string ((hostOrderAddress >> 24) & 0xff) + "." + std::to_string ((hostOrderAddress >> 16) & 0xff) + "."
           + std::to_string ((hostOrderAddress >> 8) & 0xff) + "." + std::to_string (hostOrderAddress & 0xff);
}

bool Ipv4Address::isUnicast (std::uint32_t hostOrderAddress)
{
    constexpr std::uint32_t firstMulticast = 0xe0000000u; // 224.0.0.0
    return hostOrderAddress != 0 && hostOrderAddress < firstMulticast;
}
} // namespace QRV::Platform
