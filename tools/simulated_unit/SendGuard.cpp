/*
 * Decides for each datagram whether its destination may be sent to. isAllowed reads the live
 * interface list with getifaddrs on every call, so interface changes count at once; it takes no
 * lock. permit joins the check to logRefusal, which counts every refusal under the mutex but
 * rate-limits the stderr lines.
 */
#include "SendGuard.h"

#include "Ipv4.h"

#include <chrono>
#include <cstdio>

#include <ifaddrs.h>
#include <net/if.h>

namespace SimUnit
{
namespace
{
// In host order these masks are /31 and /32, where both the all-zero and the all-one host parts
// are real hosts.
bool isLimitedSubnet (std::uint32_t mask) { return mask >= 0xfffffffeu; } // /31 and /32 have no broadcast

// A steady clock keeps the log throttle unaffected by changes to the wall clock.
std::int64_t nowMillis()
{
    using namespace std::chrono;
    return duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count();
}
} // namespace

bool SendGuard::isAllowed (std::uint32_t destination, std::string& reason) const
{
    if (destination == 0 || destination == 0xffffffffu)
    {
        reason = "unspecified or limited broadcast address";
        return false;
    }
    if ((destination >> 28) >= 0xeu)
    {
        reason = "multicast or reserved address";
        return false;
    }

    // The list is allocated here and freed after the loop; the earlier returns need no free.
    ifaddrs* list = nullptr;
    if (getifaddrs (&list) != 0)
    {
        reason = "interface list unavailable";
        return false;
    }

    bool onSubnet = false;
    bool special = false;

    for (const ifaddrs* entry = list; entry != nullptr && ! special; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr || entry->ifa_netmask == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        if ((entry->ifa_flags & IFF_UP) == 0)
            continue;

        // Both casts rest on the AF_INET check above.
        const auto address = Ipv4::hostOrderOf (*reinterpret_cast<const sockaddr_in*> (entry->ifa_addr));
        const auto mask = Ipv4::hostOrderOf (*reinterpret_cast<const sockaddr_in*> (entry->ifa_netmask));
        if (mask == 0)
            continue; // a /0 "subnet" would let everything through

        const std::string name = entry->ifa_name != nullptr ? entry->ifa_name : "?";

        // Without a configured broadcast address glibc reports the interface's own address there.
        const auto* other = reinterpret_cast<const sockaddr_in*> (entry->ifa_broadaddr); // or the point-to-point peer
        // This is 0 when there is no such address or it is not IPv4.
        const auto otherAddress = other != nullptr && other->sin_family == AF_INET ? Ipv4::hostOrderOf (*other) : 0u;

        // On a point-to-point link only the peer itself counts as reachable, and the broadcast
        // test is skipped.
        if ((entry->ifa_flags & IFF_POINTOPOINT) != 0)
        {
            if (otherAddress == destination)
                onSubnet = true;
        }
        else if ((entry->ifa_flags & IFF_BROADCAST) != 0 && otherAddress != 0 && otherAddress != address
                 && otherAddress == destination)
        {
            special = true;
            reason = "broadcast address of " + name;
        }

        if (special)
            break;
        if ((destination & mask) == (address & mask))
        {
            const auto host = destination & ~mask;
            if (! isLimitedSubnet (mask) && (host == ~mask || host == 0))
            {
                special = true;
                reason = (host == 0 ? "network address of the subnet of " : "broadcast address of the subnet of ") + name;
            }
            else
            {
                onSubnet = true;
            }
        }
    }
    freeifaddrs (list);

    // A special match on any interface wins over being on the subnet of another.
    if (special)
        return false;
    // Loopback 127/8 passes even with no interface entry for it.
    if (onSubnet || (destination >> 24) == 127u)
        return true;

    reason = "not on a directly connected subnet";
    return false;
}

bool SendGuard::permit (const sockaddr_in& destination, const char* what)
{
    std::string reason;
    const auto address = Ipv4::hostOrderOf (destination);
    if (isAllowed (address, reason))
        return true;

    logRefusal (address, reason, what);
    return false;
}

std::uint64_t SendGuard::refusedCount() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return refused;
}

// The count rises on every refusal, but the line is skipped for a repeat of the same destination
// within 1000 ms; alternating between two destinations logs each time.
void SendGuard::logRefusal (std::uint32_t destination, const std::string& reason, const char* what)
{
    const std::lock_guard<std::mutex> lock (mutex);
    ++refused;

    const auto now = nowMillis();
    if (destination == lastLoggedDestination && now - lastLogMillis < 1000)
        return;

    lastLoggedDestination = destination;
    lastLogMillis = now;
    std::fprintf (stderr, "qrv-simulated-unit: refused to send %s to %s: %s (%llu refused so far)\n", what,
                  Ipv4::format (destination).c_str(), reason.c_str(), static_cast<unsigned long long> (refused));
}

} // namespace SimUnit
