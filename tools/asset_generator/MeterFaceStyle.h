#pragma once

#include <juce_graphics/juce_graphics.h>

// The look of one of the 21 meter faces: seven colourings of three scale
// designs. Face i uses colouring i % 7 and design i / 7, so the meter menu's
// three columns of seven each show one design.
struct MeterFaceStyle
{
    enum class Design
    {
        classic, // one arc with ticks, numbers outside, a red band over the deep end
        band,    // a scale band between two arcs, the deep end tinted
        dots     // a fine arc with dots, numbers inside
    };

    static constexpr int numFaces = 21;

    juce::Colour faceTop;
    juce::Colour faceBottom;
    juce::Colour ink;
    juce::Colour accent;
    Design design = Design::classic;

    static MeterFaceStyle forFace (int index);
};
