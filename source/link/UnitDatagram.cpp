#include "link/UnitDatagram.h"

#include "platform/Ipv4Address.h"

namespace QRV
{
std::optional<UnitDatagram::Parts> UnitDatagram::split (const juce::String& datagramText)
{
    const auto cut = datagramText.indexOf ("]],");
    if (cut < 0)
        return std::nullopt;

    // The comma after "]]" is followed by one space in the unit's datagram;
    // both are dropped.
    return Parts { datagramText.substring (0, cut + 2) + "}", "{" + datagramText.substring (cut + 4) };
}

std::optional<std::uint32_t> UnitDatagram::parseIpv4 (const juce::String& text)
{
    std::uint32_t address = 0;
    if (! Platform::Ipv4Address::parse (text.toStdString(), address))
        return std::nullopt;
    return address;
}

bool UnitDatagram::isSameAddress (const juce::String& senderIp, const juce::String& deviceIp)
{
    const auto sender = parseIpv4 (senderIp);
    return sender.has_value() && sender == parseIpv4 (deviceIp);
}
} // namespace QRV
