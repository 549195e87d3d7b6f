#pragma once

#include <cstdint>
#include <string>

#include <netinet/in.h>

namespace SimUnit
{

/** Conversions between dotted IPv4 text, host-order values and socket addresses. */
class Ipv4
{
public:
    /** Strict dotted-quad parse (inet_pton): "" and "0" are rejected, unlike inet_addr. */
    static bool parse (const std::string& dotted, std::uint32_t& hostOrder);

    static std::string format (std::uint32_t hostOrder);
    static std::string format (const sockaddr_in& address);          // "a.b.c.d:port"

    static sockaddr_in makeSocketAddress (std::uint32_t hostOrder, int port);
    static std::uint32_t hostOrderOf (const sockaddr_in& address);
    static int portOf (const sockaddr_in& address);
};

} // namespace SimUnit
