#include "base/Utf8Text.h"

#include <cstring>
#include <string>

namespace QRV
{
namespace
{
    constexpr const char* replacementCharacter = "\xEF\xBF\xBD";
}

std::size_t Utf8Text::validSequenceLength (const unsigned char* bytes, std::size_t size, std::size_t i)
{
    const auto lead = bytes[i];
    const auto remaining = size - i;
    const auto continuation = [&] (std::size_t k, unsigned char low, unsigned char high) {
        return k < size && bytes[k] >= low && bytes[k] <= high;
    };

    if (lead >= 0x01 && lead <= 0x7f)
        return 1;
    if (lead >= 0xc2 && lead <= 0xdf)
        return continuation (i + 1, 0x80, 0xbf) ? 2 : 0;
    if (lead >= 0xe0 && lead <= 0xef && remaining >= 3)
    {
        const unsigned char low = lead == 0xe0 ? 0xa0 : 0x80;  // no overlong forms
        const unsigned char high = lead == 0xed ? 0x9f : 0xbf; // no surrogates
        return continuation (i + 1, low, high) && continuation (i + 2, 0x80, 0xbf) ? 3 : 0;
    }
    if (lead >= 0xf0 && lead <= 0xf4 && remaining >= 4)
    {
        const unsigned char low = lead == 0xf0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xf4 ? 0x8f : 0xbf; // nothing above U+10FFFF
        return continuation (i + 1, low, high) && continuation (i + 2, 0x80, 0xbf) && continuation (i + 3, 0x80, 0xbf)
                   ? 4
                   : 0;
    }
    return 0;
}

bool Utf8Text::isValid (const char* bytes, std::size_t size)
{
    const auto* data = reinterpret_cast<const unsigned char*> (bytes);
    for (std::size_t i = 0; i < size;)
    {
        const auto length = validSequenceLength (data, size, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

juce::String Utf8Text::decode (const char* bytes, std::size_t size)
{
    const auto* data = reinterpret_cast<const unsigned char*> (bytes);
    std::string clean;
    clean.reserve (size);

    for (std::size_t i = 0; i < size;)
    {
        if (const auto length = validSequenceLength (data, size, i); length > 0)
        {
            clean.append (bytes + i, length);
            i += length;
        }
        else
        {
            clean += replacementCharacter;
            ++i;
        }
    }
    // Valid throughout now, and NUL-terminated by std::string.
    return juce::String (juce::CharPointer_UTF8 (clean.c_str()));
}

juce::String Utf8Text::decodeUpToNul (const char* text, std::size_t maxBytes)
{
    if (text == nullptr)
        return {};

    const auto* nul = static_cast<const char*> (std::memchr (text, 0, maxBytes));
    return decode (text, nul != nullptr ? static_cast<std::size_t> (nul - text) : maxBytes);
}
} // namespace QRV
