#include "KnobStrip.h"

namespace
{
juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + std::sin (angle) * radius, centre.y - std::cos (angle) * radius };
}
} // namespace

float KnobStrip::angleOfFrame (int frame)
{
    return startAngle + (endAngle - startAngle) * (float) frame / (float) (numFrames - 1);
}

juce::Image KnobStrip::draw()
{
    juce::Image strip (juce::Image::ARGB, frameSize, frameSize * numFrames, true);
    juce::Graphics g (strip);
    for (int frame = 0; frame < numFrames; ++frame)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (0, frame * frameSize, frameSize, frameSize);
        g.setOrigin (0, frame * frameSize);
        drawFrame (g, angleOfFrame (frame));
    }
    return strip;
}

// Lighting stays fixed from above while the knob turns, so only the pointer
// moves from frame to frame. Every frame is compressed on its own, and what
// costs bytes is the anti-aliased rim of each disc on every row: hence two
// discs of vertical gradients and no ridges; the knob's shadow is part of the
// panel picture.
void KnobStrip::drawFrame (juce::Graphics& g, float angle)
{
    const juce::Point<float> centre (frameSize * 0.5f, frameSize * 0.5f);
    const float radius = frameSize * skirtRadius;
    fillDisc (g, centre, radius, juce::Colour (0xff5a6267), juce::Colour (0xff111416));
    // A shallow dish: the top face is lit from the opposite side of the rim.
    fillDisc (g, centre, radius * 0.74f, juce::Colour (0xff262b2e), juce::Colour (0xff4a5257));
    drawPointer (g, centre, radius * 0.3f, radius * 0.93f, angle);
}

void KnobStrip::drawPointer (juce::Graphics& g, juce::Point<float> centre, float inner, float outer, float angle)
{
    juce::Path pointer;
    pointer.startNewSubPath (onCircle (centre, inner, angle));
    pointer.lineTo (onCircle (centre, outer, angle));
    const juce::PathStrokeType stroke (9.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.strokePath (pointer, stroke, juce::AffineTransform::translation (0.0f, 2.0f));
    g.setColour (juce::Colour (0xfff3efe4));
    g.strokePath (pointer, stroke);
}

void KnobStrip::fillDisc (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour top,
                          juce::Colour bottom)
{
    g.setGradientFill (juce::ColourGradient::vertical (top, centre.y - radius, bottom, centre.y + radius));
    g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
}
