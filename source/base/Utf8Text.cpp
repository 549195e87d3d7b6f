/*
 * Turns byte buffers into valid juce::String text. validSequenceLength measures one well-formed
 * UTF-8 sequence at a position, or returns 0. isValid and decode walk a buffer with it, and decode
 * puts one U+FFFD in place of each byte that starts no valid sequence. decodeUtf16 pairs
 * surrogates itself, encodes to UTF-8 and passes the result through decode. decodeUpToNul stops at
 * the first NUL within a byte limit.
 */
#include "base/Utf8Text.h"

#include <cstring>
#include <string>

namespace QRV
{
namespace
{
    constexpr const char* replacementCharacter = "\xEF\xBF\xBD";

    // Plain UTF-8 encoding of one code point: U+00E9 gives 0xC3 0xA9, from 0xc0|3 and 0x80|0x29.
    // decodeUtf16 passes nothing above U+10FFFF.
    void appendAsUtf8 (std::string& text, juce::uint32 c)
    {
        if (c < 0x80)
        {
            text += (char) c;
            return;
        }
        if (c < 0x800)
        {
            text += (char) (0xc0 | (c >> 6));
        }
        else
        {
            if (c < 0x10000)
            {
                text += (char) (0xe0 | (c >> 12));
            }
            else
            {
                text += (char) (0xf0 | (c >> 18));
                text += (char) (0x80 | ((c >> 12) & 0x3f));
            }
            text += (char) (0x80 | ((c >> 6) & 0x3f));
        }
        text += (char) (0x80 | (c & 0x3f));
    }

    bool isHighSurrogate (juce::uint32 unit) { return unit >= 0xd800 && unit <= 0xdbff; }
    bool isLowSurrogate (juce::uint32 unit) { return unit >= 0xdc00 && unit <= 0xdfff; }
} // namespace

std::size_t Utf8Text::validSequenceLength (const unsigned char* bytes, std::size_t size, std::size_t i)
{
    const auto lead = bytes[i];
    const auto remaining = size - i;
    const auto continuation = [&] (std::size_t k, unsigned char low, unsigned char high) {
        return k < size && bytes[k] >= low && bytes[k] <= high;
    };

    // A NUL byte counts as invalid, so decode replaces it and no NUL cuts short the NUL-terminated
    // string it builds.
    if (lead >= 0x01 && lead <= 0x7f)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms.
    if (lead >= 0xc2 && lead <= 0xdf)
        return continuation (i + 1, 0x80, 0xbf) ? 2 : 0;
    // A sequence cut off by the end of the buffer returns 0. Its lead byte is then replaced, and
    // each byte after it is checked on its own.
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
            // Only the bad byte is skipped: the bytes 0x41 0xC3 0x41 give "A", U+FFFD, "A".
            ++i;
        }
    }
    // Valid throughout now, and NUL-terminated by std::string.
    return juce::String (juce::CharPointer_UTF8 (clean.c_str()));
}

// JUCE's own UTF-16 reading takes each unit as a code point: a pair comes out
// as two surrogates, which is no UTF-8, and a NUL unit cuts the text short.
juce::String Utf8Text::decodeUtf16 (const char* bytes, std::size_t size, bool bigEndian)
{
    const auto* data = reinterpret_cast<const unsigned char*> (bytes);
    const auto unitAt = [&] (std::size_t i) -> juce::uint32 {
        return bigEndian ? (juce::uint32) (data[i] << 8 | data[i + 1]) : (juce::uint32) (data[i + 1] << 8 | data[i]);
    };

    std::string utf8;
    // Three UTF-8 bytes per two-byte unit is the most a unit yields, with room left for a trailing
    // replacement.
    utf8.reserve (size * 3 / 2 + 3);
    std::size_t i = 0;
    // Reads whole two-byte units only; an odd last byte is left for the check after the loop.
    for (; i + 1 < size; i += 2)
    {
        auto c = unitAt (i);
        // A high surrogate joins only when a whole low one follows: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = U+1F600.
        if (isHighSurrogate (c) && i + 3 < size && isLowSurrogate (unitAt (i + 2)))
        {
            c = 0x10000 + ((c - 0xd800) << 10) + (unitAt (i + 2) - 0xdc00);
            i += 2;
        }
        else if (isHighSurrogate (c) || isLowSurrogate (c))
        {
            // A lone surrogate of either kind becomes U+FFFD instead of being encoded.
            c = 0xfffd;
        }
        appendAsUtf8 (utf8, c);
    }
    if (i < size)
        utf8 += replacementCharacter;
    // A NUL unit is a NUL byte here, which the check replaces too.
    return decode (utf8.data(), utf8.size());
}

juce::String Utf8Text::decodeUpToNul (const char* text, std::size_t maxBytes)
{
    if (text == nullptr)
        return {};

    // memchr reads at most maxBytes, so a text that fills the limit needs no NUL; when none is
    // found, all maxBytes are decoded.
    const auto* nul = static_cast<const char*> (std::memchr (text, 0, maxBytes));
    return decode (text, nul != nullptr ? static_cast<std::size_t> (nul - text) : maxBytes);
}
} // namespace QRV
