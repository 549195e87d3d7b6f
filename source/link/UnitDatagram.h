#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace QRV
{
// The unit's data datagram on the wire: {"knobs":[[v0,f0],...], "comp":[m0,m1]},
// sent from the unit's own address. The receiver cuts it into a knobs text
// {"knobs":[...]} and a meter text {"comp":...}, which DeviceJson reads.
class UnitDatagram
{
public:
    // The two texts the receiver stores for one datagram.
    struct Parts
    {
        juce::String knobsText;  // up to and including the first "]]", then "}"
        juce::String meterText;  // "{", then from four characters after that "]]"
    };

    // Cuts a datagram at its first "]],"; none when it has no "]],".
    static std::optional<Parts> split (const juce::String& datagramText);

    // A dotted IPv4 address (four decimal parts 0..255, no leading zeros, no
    // other characters) as a 32-bit number in network order of its parts;
    // none for anything else.
    static std::optional<std::uint32_t> parseIpv4 (const juce::String& text);

    // True when both texts are IPv4 addresses and the same one. An empty or
    // malformed address never matches.
    static bool isSameAddress (const juce::String& senderIp, const juce::String& deviceIp);
};
} // namespace QRV
