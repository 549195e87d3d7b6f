#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

// Helpers for the widget tests: render a component into an image, compare
// pixels, and count repaint requests without a window.
namespace QrvGuiTest
{
// What the component draws by itself (no cache, no children), on a
// transparent image of its size.
inline juce::Image renderPaint (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paint (g);
    return image;
}

inline bool closeTo (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    return std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance
           && std::abs (actual.getRed() - expected.getRed()) <= tolerance
           && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
           && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}

inline bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

// A solid image whose upper half is `top` and lower half `bottom`.
inline juce::Image twoBandImage (int width, int height, juce::Colour top, juce::Colour bottom)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.setColour (top);
    g.fillRect (0, 0, width, height / 2);
    g.setColour (bottom);
    g.fillRect (0, height / 2, width, height - height / 2);
    return image;
}

// Installed as a component's image cache: counts the repaint requests that
// reach the component. Draws nothing.
class RepaintCounter : public juce::CachedComponentImage
{
public:
    int wholeRepaints = 0;
    int partialRepaints = 0;
    juce::RectangleList<int> partialAreas;

    int total() const { return wholeRepaints + partialRepaints; }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++wholeRepaints;
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        ++partialRepaints;
        partialAreas.add (area);
        return false;
    }
    void releaseResources() override {}
};

// Installs a counter on a visible component; the component owns it.
inline RepaintCounter& countRepaints (juce::Component& component)
{
    auto* counter = new RepaintCounter();
    component.setVisible (true);
    component.setCachedComponentImage (counter);
    counter->wholeRepaints = counter->partialRepaints = 0; // installing it repaints
    counter->partialAreas.clear();
    return *counter;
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

} // namespace QrvGuiTest
