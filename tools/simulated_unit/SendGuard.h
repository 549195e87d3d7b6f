#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include <netinet/in.h>

namespace SimUnit
{

/** Decides whether a datagram may leave for a destination.

    Allowed: loopback (127/8) and unicast addresses on a directly connected IPv4 subnet of an
    interface that is up in this network namespace. Refused: everything else, and every
    broadcast, network or multicast address, since the unit never broadcasts. Refusals go to
    stderr (at most one line per destination and second) and are counted. */
class SendGuard
{
public:
    bool isAllowed (std::uint32_t destinationHostOrder, std::string& reason) const;

    /** Checks, and on refusal logs with `what` naming the datagram's purpose. */
    bool permit (const sockaddr_in& destination, const char* what);

    std::uint64_t refusedCount() const;

private:
    void logRefusal (std::uint32_t destination, const std::string& reason, const char* what);

    mutable std::mutex mutex;
    std::uint64_t refused = 0;
    std::uint32_t lastLoggedDestination = 0;
    std::int64_t lastLogMillis = 0;
};

} // namespace SimUnit
