#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace QRV
{
// Text from outside (the unit's replies, preset and settings files, a host's
// state blob, the texts a plug-in host hands in) made into a juce::String only through a strict UTF-8 check.
// JUCE's own UTF-8 constructors trust their input: an overlong or cut-off
// sequence makes them write or read past the buffer they sized.
class Utf8Text
{
public:
    // Each invalid sequence (overlong forms, surrogates, code points above
    // U+10FFFF, stray continuation bytes, a cut-off end) and each NUL becomes
    // U+FFFD; every valid sequence is kept as it is.
    static juce::String decode (const char* bytes, std::size_t size);

    // A C string from a caller that promises a NUL but may not keep the promise
    // (a plug-in host): read up to its first NUL or maxBytes, whichever comes
    // first, then decoded as above. Null gives the empty string.
    static juce::String decodeUpToNul (const char* text, std::size_t maxBytes);

    // UTF-16 text (a file with a byte order mark, without the mark): each
    // surrogate pair becomes its code point, a lone surrogate or a cut-off
    // last byte U+FFFD, and the result is decoded as above.
    static juce::String decodeUtf16 (const char* bytes, std::size_t size, bool bigEndian);

    // True when every byte belongs to a valid sequence and none is NUL.
    static bool isValid (const char* bytes, std::size_t size);

    // Length of the valid sequence at `i` of `size` bytes, or 0 when there is none.
    static std::size_t validSequenceLength (const unsigned char* bytes, std::size_t size, std::size_t i);
};
} // namespace QRV
