#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QRV::Platform
{
// The machine's IPv4 addresses that discovery can broadcast from: IP Helper's
// GetAdaptersAddresses on Windows, getifaddrs elsewhere (one source file each).
class NetworkInterfaces
{
public:
    struct Address
    {
        std::string interfaceName;
        std::uint32_t address = 0;   // host byte order, as are the others
        std::uint32_t netmask = 0;
        std::uint32_t broadcast = 0; // the directed broadcast address of the subnet
    };

    // Every IPv4 address of an interface that is up, is not the loopback and
    // can broadcast, in the system's order. Two addresses on one subnet give
    // two entries with the same broadcast address. False when the table can't
    // be read.
    static bool listBroadcastCapable (std::vector<Address>& addresses);

    // The subnet's directed broadcast address: (address AND mask) OR NOT mask.
    static std::uint32_t directedBroadcast (std::uint32_t address, std::uint32_t netmask);
};
} // namespace QRV::Platform
