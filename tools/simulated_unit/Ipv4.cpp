#include "Ipv4.h"

#include <arpa/inet.h>
#include <cstring>

namespace SimUnit
{

bool Ipv4::parse (const std::string& dotted, std::uint32_t& hostOrder)
{
    in_addr parsed {};
    // inet_pton returns 1 on success, 0 for malformed text and -1 for a bad family, so anything
    // but 1 is a failure, and hostOrder is left untouched.
    if (inet_pton (AF_INET, dotted.c_str(), &parsed) != 1)
        return false;
    hostOrder = ntohl (parsed.s_addr);
    return true;
}

std::string Ipv4::format (std::uint32_t hostOrder)
{
    return std::to_string ((hostOrder >> 24) & 0xffu) + "." + std::to_string ((hostOrder >> 16) & 0xffu) + "."
           + std::to_string ((hostOrder >> 8) & 0xffu) + "." + std::to_string (hostOrder & 0xffu);
}

std::string Ipv4::format (const sockaddr_in& address)
{
    return format (hostOrderOf (address)) + ":" + std::to_string (portOf (address));
}

sockaddr_in Ipv4::makeSocketAddress (std::uint32_t hostOrder, int port)
{
    sockaddr_in address;
    // Zeroing first clears sin_zero and any other padding the struct has.
    std::memset (&address, 0, sizeof (address));
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (hostOrder);
    // The cast keeps only the low 16 bits, so 65536 would become port 0.
    address.sin_port = htons (static_cast<std::uint16_t> (port));
    return address;
}

std::uint32_t Ipv4::hostOrderOf (const sockaddr_in& address) { return ntohl (address.sin_addr.s_addr); }

int Ipv4::portOf (const sockaddr_in& address) { return ntohs (address.sin_port); }

} // namespace SimUnit
