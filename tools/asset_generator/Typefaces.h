#pragma once

#include <juce_graphics/juce_graphics.h>

// The two weights the artwork sets its lettering in.
struct Typefaces
{
    juce::Typeface::Ptr semibold;
    juce::Typeface::Ptr medium;
};
