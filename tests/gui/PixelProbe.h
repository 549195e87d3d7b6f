#pragma once

// Helpers for the chrome tests: images of what a component draws, colour
// comparisons with a small tolerance, and a counter of repaint requests that
// needs no window.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace ChromeTest
{
inline bool near (juce::Colour actual, juce::Colour expected, int tolerance = 1)
{
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
        && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
        && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance
        && std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance;
}

inline juce::String describe (juce::Colour colour)
{
    return "0x" + colour.toDisplayString (true);
}

// A transparent image of the given size, to paint into.
inline juce::Image blankImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, juce::jmax (width, 1), juce::jmax (height, 1), true);
}

inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// True when the two images agree in every pixel of `area`.
inline bool sameIn (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

} // namespace ChromeTest
