/*
 * Lists on Windows the IPv4 addresses of adapters that are up and are not loopback, tunnel or PPP
 * links. Each address carries its adapter name, a netmask taken from the on-link prefix, and its
 * directed broadcast address. readAdapterTable fills a single buffer, which is then walked as a
 * linked list of adapters, each with a linked list of unicast addresses. The result is false only
 * when the table can't be read; no adapters gives true with an empty list.
 */
#include "platform/NetworkInterfaces.h"

#include "platform/windows/WindowsHeaders.h"

namespace QRV::Platform
{
namespace
{
    // Bounds the grow-and-retry loop, since the table can keep growing between calls.
    constexpr int maxTableReads = 5;

    // Loopback, tunnels and point-to-point links have no broadcast address.
    bool canBroadcast (const IP_ADAPTER_ADDRESSES& adapter)
    {
        return adapter.OperStatus == IfOperStatusUp && adapter.IfType != IF_TYPE_SOFTWARE_LOOPBACK
               && adapter.IfType != IF_TYPE_TUNNEL && adapter.IfType != IF_TYPE_PPP;
    }

    std::string utf8Of (const wchar_t* wide)
    {
        if (wide == nullptr || *wide == 0)
            return {};
        // A length of -1 counts the terminator, so a size of 1 means empty; resize later drops the
        // terminator.
        const int size = ::WideCharToMultiByte (CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
        if (size <= 1)
            return {};
        std::string text (static_cast<std::size_t> (size), '\0');
        ::WideCharToMultiByte (CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
        text.resize (static_cast<std::size_t> (size - 1));
        return text;
    }

    std::uint32_t netmaskOf (unsigned prefixLength)
    {
        // A prefix of 24 gives ~0xff = 0xffffff00; 0 and 32 or more are handled apart, because
        // shifting 32 bits by 32 is undefined.
        return prefixLength == 0 ? 0u : prefixLength >= 32 ? 0xffffffffu : ~((1u << (32 - prefixLength)) - 1u);
    }

    // The adapter table, read the way IP Helper asks: grow the buffer to the
    // size it names and call again, a bounded number of times.
    bool readAdapterTable (std::vector<unsigned char>& table)
    {
        constexpr ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
        ULONG size = 16 * 1024;
        for (int attempt = 0; attempt < maxTableReads; ++attempt)
        {
            // On ERROR_BUFFER_OVERFLOW the call stores the size it needs in size, and the next
            // pass allocates that much.
            table.assign (size, 0);
            const auto result = ::GetAdaptersAddresses (AF_INET, flags, nullptr,
                                                        reinterpret_cast<IP_ADAPTER_ADDRESSES*> (table.data()), &size);
            if (result == ERROR_SUCCESS)
                return true;
            // No adapters is not an error: an empty table tells the caller there is nothing to
            // walk.
            if (result == ERROR_NO_DATA)
            {
                table.clear();
                return true;
            }
            if (result != ERROR_BUFFER_OVERFLOW)
                return false;
        }
        return false;
    }
}

bool NetworkInterfaces::listBroadcastCapable (std::vector<Address>& addresses)
{
    addresses.clear();

    std::vector<unsigned char> table;
    if (! readAdapterTable (table))
        return false;
    if (table.empty())
        return true;

    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*> (table.data()); adapter != nullptr;
         adapter = adapter->Next)
    {
        if (! canBroadcast (*adapter))
            continue;

        for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr; unicast = unicast->Next)
        {
            const auto* socketAddress = unicast->Address.lpSockaddr;
            if (socketAddress == nullptr || socketAddress->sa_family != AF_INET)
                continue;

            Address row;
            row.interfaceName = utf8Of (adapter->FriendlyName);
            // Falls back to the adapter's internal name when it has no friendly name.
            if (row.interfaceName.empty() && adapter->AdapterName != nullptr)
                row.interfaceName = adapter->AdapterName;
            row.address = ntohl (reinterpret_cast<const sockaddr_in*> (socketAddress)->sin_addr.s_addr);
            row.netmask = netmaskOf (unicast->OnLinkPrefixLength);
            row.broadcast = directedBroadcast (row.address, row.netmask);

            if (row.address != 0)
                addresses.push_back (row);
        }
    }
    return true;
}

std::uint32_t NetworkInterfaces::directedBroadcast (std::uint32_t address, std::uint32_t netmask)
{
    return (address & netmask) | ~netmask;
}
} // namespace QRV::Platform
