#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

// Decodes the kinds of PNG file the project's asset generator writes (8 bits
// per channel, RGB or RGBA, not interlaced, no palette or transparency
// chunk) with libdeflate in one pass, into the pixels JUCE's own PNG loader
// gives for them: an RGB image for an RGB file, a premultiplied ARGB image
// for an RGBA one. JUCE's loader inflates with zlib into a second full-size
// buffer and takes several times as long.
//
// Files of other kinds are left to JUCE's loader, but only once they are
// known to be whole: JUCE 7's error path with the system's libpng crashes,
// so a cut or damaged file must never reach it. Every build checks a file's
// structure (chunks, checksums, header); a build with libdeflate also
// inflates the pixel data of other kinds to check it before JUCE does.
// Without libdeflate, every sound file is left to JUCE's loader.
class PngDecoder
{
public:
    enum class Outcome
    {
        decoded,   // `image` holds the picture
        otherKind, // not a file of these kinds, or not a PNG file: nothing was decoded
        broken     // a PNG file that can't be decoded; `problem` says why
    };

    struct Result
    {
        Outcome outcome = Outcome::otherKind;
        juce::Image image;
        juce::String problem;
    };

    // False in a build without libdeflate: no file is then `decoded`.
    static bool isAvailable();

    // Never throws, never reads outside [data, data + size).
    static Result decode (const void* data, std::size_t size);
};
