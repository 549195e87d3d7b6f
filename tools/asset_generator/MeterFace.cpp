/*
 * Paints one of the 21 gain-reduction meter faces. The face index chooses colours and a scale
 * design. A MeterScale built on the full face rectangle turns levels into points, arcs and ticks,
 * so every printed mark matches the needle. One mark table feeds ticks, dots and numbers in all
 * three designs. Each helper strokes with the colour already set on the Graphics, so callers must
 * set the ink or accent first.
 */
#include "MeterFace.h"

#include "Lettering.h"

namespace
{
// Levels at or below -10 dB form the deep end and are printed in the accent colour.
constexpr float deepEnd = -10.0f;

juce::Rectangle<float> faceArea()
{
    return { 0.0f, 0.0f, (float) MeterFace::width, (float) MeterFace::height };
}
} // namespace

// There are 16 marks from -20 to 0 dB, 8 of them labelled. Labels omit the minus sign, so "7"
// marks -7 dB.
const MeterFace::Mark MeterFace::marks[] {
    { -20.0f, "20" }, { -15.0f, nullptr }, { -10.0f, "10" }, { -9.0f, nullptr }, { -8.0f, nullptr },
    { -7.0f, "7" },   { -6.0f, nullptr },  { -5.0f, "5" },   { -4.0f, nullptr }, { -3.0f, "3" },
    { -2.5f, nullptr }, { -2.0f, "2" },  { -1.5f, nullptr }, { -1.0f, "1" },   { -0.5f, nullptr },
    { 0.0f, "0" },
};

juce::Image MeterFace::draw (int index, const Typefaces& typefaces)
{
    const auto style = MeterFaceStyle::forFace (index);
    // The face rectangle is 800 x 480, so the pivot lies at (400, 624), below the bottom edge. For
    // example, a radius of 490 at 0 dB reaches y = 134.
    const MeterScale scale (faceArea());
    // The face is RGB with no alpha channel, and drawBackground fills every pixel.
    juce::Image face (juce::Image::RGB, width, height, false);
    juce::Graphics g (face);
    drawBackground (g, style);
    switch (style.design)
    {
        case MeterFaceStyle::Design::classic: drawClassicScale (g, scale, style, typefaces); break;
        case MeterFaceStyle::Design::band: drawBandScale (g, scale, style, typefaces); break;
        case MeterFaceStyle::Design::dots: drawDotScale (g, scale, style, typefaces); break;
    }
    return face;
}

juce::Image MeterFace::thumbnail (const juce::Image& face)
{
    // This is a quarter of each side, 800 x 480 down to 200 x 120.
    return face.rescaled (thumbnailWidth, thumbnailHeight, juce::Graphics::highResamplingQuality);
}

// A vertical gradient and a thin inner frame: rows of one colour compress to
// next to nothing.
void MeterFace::drawBackground (juce::Graphics& g, const MeterFaceStyle& style)
{
    g.setGradientFill (juce::ColourGradient::vertical (style.faceTop, style.faceBottom, faceArea()));
    g.fillAll();
    g.setColour (style.ink.withAlpha (0.25f));
    // The frame is inset 14 units, with 18-unit corners and a 3-unit line.
    g.drawRoundedRectangle (faceArea().reduced (14.0f), 18.0f, 3.0f);
}

void MeterFace::drawClassicScale (juce::Graphics& g, const MeterScale& scale, const MeterFaceStyle& style,
                                  const Typefaces& typefaces)
{
    g.setColour (style.accent);
    // This 14-wide band spans radii 495 to 509, just outside the 4-wide ink arc at 490. Ticks
    // starting at 490 then cross it.
    strokeArc (g, scale, MeterScale::lowestLevel, deepEnd, 502.0f, 14.0f);
    g.setColour (style.ink);
    strokeArc (g, scale, MeterScale::lowestLevel, MeterScale::highestLevel, 490.0f, 4.0f);
    drawTicks (g, scale, 490.0f, 528.0f, 512.0f);
    drawNumbers (g, scale, style, Lettering::font (typefaces.semibold, 42.0f, 0.0f), 562.0f);
    drawLegend (g, style, typefaces, "GAIN REDUCTION");
}

void MeterFace::drawBandScale (juce::Graphics& g, const MeterScale& scale, const MeterFaceStyle& style,
                               const Typefaces& typefaces)
{
    g.setColour (style.ink.withAlpha (0.12f));
    // The faint band covers radii 478 to 518. The accent tint is laid over its deep end, and the
    // two ink rules below edge the band exactly.
    strokeArc (g, scale, MeterScale::lowestLevel, MeterScale::highestLevel, 498.0f, 40.0f);
    g.setColour (style.accent.withAlpha (0.55f));
    strokeArc (g, scale, MeterScale::lowestLevel, deepEnd, 498.0f, 40.0f);
    g.setColour (style.ink);
    strokeArc (g, scale, MeterScale::lowestLevel, MeterScale::highestLevel, 478.0f, 3.0f);
    strokeArc (g, scale, MeterScale::lowestLevel, MeterScale::highestLevel, 518.0f, 3.0f);
    // Major ticks span the whole band; minor ticks stop at its middle, 500.
    drawTicks (g, scale, 478.0f, 518.0f, 500.0f);
    drawNumbers (g, scale, style, Lettering::font (typefaces.medium, 40.0f, 0.0f), 554.0f);
    drawLegend (g, style, typefaces, "GR");
}

void MeterFace::drawDotScale (juce::Graphics& g, const MeterScale& scale, const MeterFaceStyle& style,
                              const Typefaces& typefaces)
{
    g.setColour (style.ink);
    strokeArc (g, scale, MeterScale::lowestLevel, MeterScale::highestLevel, 505.0f, 2.5f);
    for (const auto& mark : marks)
    {
        const float dot = mark.label != nullptr ? 8.0f : 4.5f;
        // Both ends of the scale take the accent: the deep end and the 0 dB dot.
        g.setColour (mark.level <= deepEnd || mark.level >= MeterScale::highestLevel ? style.accent : style.ink);
        // Dots sit at radius 527, outside the fine arc at 505. That leaves the inside, at 463,
        // free for the numbers.
        g.fillEllipse (juce::Rectangle<float> (dot * 2.0f, dot * 2.0f).withCentre (scale.pointAt (mark.level, 527.0f)));
    }
    drawNumbers (g, scale, style, Lettering::font (typefaces.medium, 36.0f, 0.0f), 463.0f);
    drawLegend (g, style, typefaces, "COMPRESSION");
}

void MeterFace::drawTicks (juce::Graphics& g, const MeterScale& scale, float innerRadius, float majorRadius,
                           float minorRadius)
{
    for (const auto& mark : marks)
    {
        const bool major = mark.label != nullptr;
        // The tick takes the caller's current colour; major ticks are 4.5 wide and minor ones 3.
        g.drawLine (scale.tick (mark.level, innerRadius, major ? majorRadius : minorRadius), major ? 4.5f : 3.0f);
    }
}

void MeterFace::drawNumbers (juce::Graphics& g, const MeterScale& scale, const MeterFaceStyle& style,
                             const juce::Font& font, float radius)
{
    for (const auto& mark : marks)
    {
        if (mark.label == nullptr)
            continue;
        const auto box = juce::Rectangle<float> (64.0f, 44.0f).withCentre (scale.pointAt (mark.level, radius));
        // Each label gets a 64 x 44 box centred on its point; "20" and "10" print in the accent
        // colour.
        Lettering::drawCentred (g, font, mark.label, box, mark.level <= deepEnd ? style.accent : style.ink);
    }
}

// The unit ("dB") over the title, centred where the needle stands at rest
// halfway; the maker's name sits low, under the status strip in the editor
// but visible in the menu thumbnail.
void MeterFace::drawLegend (juce::Graphics& g, const MeterFaceStyle& style, const Typefaces& typefaces,
                            const juce::String& title)
{
    Lettering::drawCentred (g, Lettering::font (typefaces.semibold, 44.0f, 0.02f), "dB",
                            { 300.0f, 236.0f, 200.0f, 52.0f }, style.ink);
    Lettering::drawCentred (g, Lettering::font (typefaces.medium, 28.0f, 0.18f), title,
                            { 150.0f, 300.0f, 500.0f, 38.0f }, style.ink.withAlpha (0.8f));
    // This box spans y = 420 to 446.
    Lettering::drawCentred (g, Lettering::font (typefaces.semibold, 18.0f, 0.3f), "QUORVANE",
                            { 250.0f, 420.0f, 300.0f, 26.0f }, style.ink.withAlpha (0.55f));
}

void MeterFace::strokeArc (juce::Graphics& g, const MeterScale& scale, float fromLevel, float toLevel, float radius,
                           float thickness)
{
    // Butt caps end the arc exactly at the two level angles, rather than half a thickness past
    // them.
    g.strokePath (scale.arc (fromLevel, toLevel, radius),
                  juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}
