/*
 * Lists the IPv4 interfaces that are up, can broadcast and are not loopback, from getifaddrs, with
 * address, netmask and broadcast address in host byte order. An interface with several IPv4
 * addresses gives one row for each. A false return means the table could not be read, and
 * addresses is then left empty.
 */
#include "platform/NetworkInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace QRV::Platform
{
namespace
{
    std::uint32_t hostOrderOf (const sockaddr* socketAddress)
    {
        // A missing or non-IPv4 address reads as 0, which the loop treats as absent.
        if (socketAddress == nullptr || socketAddress->sa_family != AF_INET)
            return 0;
        return ntohl (reinterpret_cast<const sockaddr_in*> (socketAddress)->sin_addr.s_addr);
    }

    bool isUsable (const ifaddrs& entry)
    {
        const auto flags = entry.ifa_flags;
        return entry.ifa_addr != nullptr && entry.ifa_addr->sa_family == AF_INET
               && (flags & IFF_UP) != 0 && (flags & IFF_LOOPBACK) == 0 && (flags & IFF_BROADCAST) != 0;
    }
}

bool NetworkInterfaces::listBroadcastCapable (std::vector<Address>& addresses)
{
    addresses.clear();

    ifaddrs* table = nullptr;
    if (::getifaddrs (&table) != 0)
        return false;

    for (const auto* entry = table; entry != nullptr; entry = entry->ifa_next)
    {
        if (! isUsable (*entry))
            continue;

        Address row;
        row.interfaceName = entry->ifa_name != nullptr ? entry->ifa_name : "";
        row.address = hostOrderOf (entry->ifa_addr);
        row.netmask = hostOrderOf (entry->ifa_netmask);

        // An address added without a broadcast address still has its subnet's.
        const auto given = hostOrderOf (entry->ifa_broadaddr);
        // Only when the system gave no broadcast address is it worked out from address and
        // netmask.
        row.broadcast = given != 0 ? given : directedBroadcast (row.address, row.netmask);

        // A row whose address reads as 0 is dropped.
        if (row.address != 0)
            addresses.push_back (row);
    }

    ::freeifaddrs (table);
    return true;
}

std::uint32_t NetworkInterfaces::directedBroadcast (std::uint32_t address, std::uint32_t netmask)
{
    return (address & netmask) | ~netmask;
}
} // namespace QRV::Platform
