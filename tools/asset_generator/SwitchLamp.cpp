/*
 * Draws a round switch lamp in either state on a transparent square. A light-to-dark bezel holds a
 * darker recess, and inside it sits the lens, dull when off and glowing when lit. A faint
 * highlight lies across the top of the lens in both states.
 */
#include "SwitchLamp.h"

juce::Image SwitchLamp::draw (bool lit)
{
    juce::Image lamp (juce::Image::ARGB, size, size, true);
    juce::Graphics g (lamp);
    const juce::Point<float> centre (size * 0.5f, size * 0.5f);
    // The bezel's radius is 0.47 of the size and the lens's is 0.34. The recess, at 0.82 of the
    // bezel, comes to about 0.385, so a thin dark ring shows round the lens.
    drawBezel (g, centre, size * 0.47f);
    if (lit)
        drawLitLens (g, centre, size * 0.34f);
    else
        drawUnlitLens (g, centre, size * 0.34f);
    return lamp;
}

void SwitchLamp::drawBezel (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xffb8c0c4), juce::Colour (0xff3d4448),
                                                       disc (centre, radius)));
    g.fillEllipse (disc (centre, radius));
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawEllipse (disc (centre, radius), 2.5f);

    // The recess the lens sits in, shaded the other way round.
    const float recess = radius * 0.82f;
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff0b0d0e), juce::Colour (0xff2a2f32),
                                                       disc (centre, recess)));
    g.fillEllipse (disc (centre, recess));
}

void SwitchLamp::drawUnlitLens (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff4f2a12), juce::Colour (0xff241106),
                                                       disc (centre, radius)));
    g.fillEllipse (disc (centre, radius));
    drawReflection (g, centre, radius, 0.16f);
}

void SwitchLamp::drawLitLens (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    // The light spills over the recess before the lens itself.
    juce::ColourGradient halo (juce::Colour (0xccffa424), centre, juce::Colour (0x00ff8a00),
                               centre.translated (radius * 1.13f, 0.0f), true);
    // This stop sits exactly at the lens rim. The halo stays strong out to the rim and fades to
    // clear only over the recess, whose radius, 1.13 x 0.34 ≈ 0.384, it matches.
    halo.addColour (1.0 / 1.13, juce::Colour (0xb0ff9a1a));
    g.setGradientFill (halo);
    g.fillEllipse (disc (centre, radius * 1.13f));

    juce::ColourGradient glow (juce::Colour (0xfffff4cf), centre, juce::Colour (0xffe86a00),
                               centre.translated (radius, 0.0f), true);
    // A middle stop at 0.45 keeps a warm yellow between the pale centre and the orange edge.
    glow.addColour (0.45, juce::Colour (0xffffc247));
    g.setGradientFill (glow);
    g.fillEllipse (disc (centre, radius));
    // The lit lens gets a brighter highlight than the unlit one, 0.3 against 0.16.
    drawReflection (g, centre, radius, 0.3f);
}

void SwitchLamp::drawReflection (juce::Graphics& g, juce::Point<float> centre, float radius, float strength)
{
    // The highlight is an ellipse 1.1 by 0.55 radii, centred half a radius above the lens centre.
    // It fades from white at its top to clear at its bottom.
    const auto area = juce::Rectangle<float> (radius * 1.1f, radius * 0.55f)
                          .withCentre (centre.translated (0.0f, -radius * 0.5f));
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (strength),
                                                       juce::Colours::white.withAlpha (0.0f), area));
    g.fillEllipse (area);
}

juce::Rectangle<float> SwitchLamp::disc (juce::Point<float> centre, float radius)
{
    // This returns the square bounding box of a circle, as the ellipse and gradient calls take it.
    return juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
}
