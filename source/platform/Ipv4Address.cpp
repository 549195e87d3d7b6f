/*
 * Converts dotted IPv4 text to a 32-bit host-order number and back. parse walks the text once with
 * one shared position: before parts two to four it demands a dot, calls readPart for each of the
 * four parts, and then demands that the text ends. format and isUnicast work on the number alone.
 */
#include "platform/Ipv4Address.h"

namespace QRV::Platform
{
namespace
{
    // One part: 1 to 3 decimal digits, no leading zero, at most 255.
    bool readPart (const std::string& text, std::size_t& position, std::uint32_t& value)
    {
        const auto start = position;
        value = 0;
        // The three-digit bound ends the loop, so any fourth digit is left for moreDigits to
        // reject: "1234" reads 123, then sees '4' and fails.
        while (position < text.size() && text[position] >= '0' && text[position] <= '9' && position - start < 3)
            value = value * 10 + static_cast<std::uint32_t> (text[position++] - '0');

        const auto digits = position - start;
        const bool moreDigits = position < text.size() && text[position] >= '0' && text[position] <= '9';
        // "256" fails on value and "01" on the leading zero, while a lone "0" passes because
        // digits is 1.
        return digits > 0 && ! moreDigits && value <= 255 && ! (digits > 1 && text[start] == '0');
    }
}

bool Ipv4Address::parse (const std::string& text, std::uint32_t& hostOrderAddress)
{
    // The same strict form inet_pton(AF_INET) accepts, read here so that
    // every platform agrees on it.
    std::uint32_t address = 0;
    std::size_t position = 0;
    for (int part = 0; part < 4; ++part)
    {
        if (part > 0 && (position >= text.size() || text[position++] != '.'))
            return false;

        std::uint32_t value = 0;
        if (! readPart (text, position, value))
            return false;
        address = (address << 8) | value;
    }
    if (position != text.size())
        return false;

    hostOrderAddress = address;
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
