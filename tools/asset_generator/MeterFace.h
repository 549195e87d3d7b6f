#pragma once

#include "MeterFaceStyle.h"
#include "MeterScale.h"
#include "Typefaces.h"

// A gain-reduction meter face, 800 x 480 and opaque, without its needle (the
// editor draws that over the face), and its 200 x 120 menu thumbnail. The
// bottom sixth of the face lies under the editor's status strip, so the scale
// and its legend keep above it.
class MeterFace
{
public:
    static constexpr int width = 800;
    static constexpr int height = 480;
    static constexpr int thumbnailWidth = 200;
    static constexpr int thumbnailHeight = 120;

    static juce::Image draw (int index, const Typefaces& typefaces);
    static juce::Image thumbnail (const juce::Image& face);

private:
    struct Mark
    {
        float level;
        const char* label; // nullptr for a minor mark
    };
    static const Mark marks[];

    static void drawBackground (juce::Graphics& g, const MeterFaceStyle& style);
    static void drawClassicScale (juce::Graphics& g, const MeterScale& scale, const MeterFaceStyle& style,
                                  const Typefaces& typefaces);
    static void drawBandScale (juce::Graphics& g, const MeterScale& scale, const MeterFaceStyle& style,
                               const Typefaces& typefaces);
    static void drawDotScale (juce::Graphics& g, const MeterScale& scale, const MeterFaceStyle& style,
                              const Typefaces& typefaces);
    static void drawTicks (juce::Graphics& g, const MeterScale& scale, float innerRadius, float majorRadius,
                           float minorRadius);
    static void drawNumbers (juce::Graphics& g, const MeterScale& scale, const MeterFaceStyle& style,
                             const juce::Font& font, float radius);
    static void drawLegend (juce::Graphics& g, const MeterFaceStyle& style, const Typefaces& typefaces,
                            const juce::String& title);
    static void strokeArc (juce::Graphics& g, const MeterScale& scale, float fromLevel, float toLevel, float radius,
                           float thickness);
};
