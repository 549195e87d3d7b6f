/*
 * Maps a face index to colours and a scale design, reading seven fixed colourings from a table.
 */
#include "MeterFaceStyle.h"

namespace
{
struct Colouring
{
    juce::uint32 faceTop, faceBottom, ink, accent;
};

constexpr Colouring colourings[] {
    { 0xfff3ead2, 0xffe4d8b8, 0xff1d1a16, 0xffb3261e }, // ivory
    { 0xffffd27a, 0xffe59a2c, 0xff2b1a06, 0xff8f1d0d }, // amber, lit from behind
    { 0xff1b1d1f, 0xff0e0f10, 0xffe9e5da, 0xffe8473b }, // black studio
    { 0xffd6e8da, 0xffbcd5c3, 0xff15302a, 0xffc2412d }, // mint
    { 0xff16305a, 0xff0c1a33, 0xffd4e3ff, 0xffffb347 }, // night blue
    { 0xffeadbb8, 0xffd2bc8d, 0xff3b2a18, 0xff9c2b1f }, // sepia
    { 0xff2a2e30, 0xff181b1c, 0xff86f5a6, 0xffff6b4a }, // graphite, green ink
};
constexpr int numColourings = (int) std::size (colourings);
} // namespace

MeterFaceStyle MeterFaceStyle::forFace (int index)
{
    // The index is clamped to 0..20 first. Index 9 gives colouring 2, black studio, with design 1,
    // band. Index 25 is clamped to 20, giving colouring 6 with design 2, dots.
    const auto& colouring = colourings[juce::jlimit (0, numFaces - 1, index) % numColourings];
    MeterFaceStyle style;
    style.faceTop = juce::Colour (colouring.faceTop);
    style.faceBottom = juce::Colour (colouring.faceBottom);
    style.ink = juce::Colour (colouring.ink);
    style.accent = juce::Colour (colouring.accent);
    // Clamping keeps the quotient between 0 and 2, so the cast always lands on one of the three
    // designs.
    style.design = static_cast<Design> (juce::jlimit (0, numFaces - 1, index) / numColourings);
    return style;
}
