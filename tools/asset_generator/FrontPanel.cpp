/*
 * Renders one front-panel picture for a channel. The Graphics is scaled so every later coordinate
 * is in PanelLayout design units, whatever pixel size is asked for. Layers are painted back to
 * front: plate, section grooves, corner screws, meter window, the channel's knobs and switches,
 * then the names, so each one covers what came before. Screws, knobs and switches all sit in wells
 * from drawRecess, and knobs add a tick scale from drawKnobScale. No state is kept between calls;
 * everything comes from the style, typefaces and layout passed in.
 */
#include "FrontPanel.h"

#include "KnobStrip.h"
#include "Lettering.h"

namespace
{
// Ticks across the knob's sweep; ticks 0, 5 (11 / 2) and 10 are drawn as major, marking start,
// middle and end.
constexpr int knobScaleTicks = 11;
// Caption text height; caption boxes are made 4 units taller than this.
constexpr float captionHeight = 13.0f;
// Section dividers between the control columns, in design units across.
constexpr float grooves[] { 372.0f, 604.0f, 996.0f, 1226.0f, 1462.0f };

// Square bounds of side 2 × radius around the centre, as fillEllipse needs for a circle.
juce::Rectangle<float> disc (juce::Point<float> centre, float radius)
{
    return juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
}

// Angle is in radians, clockwise from straight up: 0 gives (centre.x, centre.y − radius), because
// y grows downward.
juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + std::sin (angle) * radius, centre.y - std::cos (angle) * radius };
}
} // namespace

juce::Image FrontPanel::draw (const PanelStyle& style, const Typefaces& typefaces, int width, int height,
                              PanelLayout::Channel channel)
{
    // The image is not cleared, so the plate must cover all of it before anything else is painted.
    juce::Image picture (juce::Image::RGB, width, height, false);
    juce::Graphics g (picture);
    // The x and y factors are separate, so a size off the layout's aspect ratio stretches the
    // panel.
    g.addTransform (juce::AffineTransform::scale ((float) width / PanelLayout::width,
                                                  (float) height / PanelLayout::height));
    drawPlate (g, style);
    drawGrooves (g, style);
    drawScrews (g, style);
    drawMeterWindow (g, style);

    const auto captionFont = Lettering::font (typefaces.medium, captionHeight, 0.12f);
    for (const auto& knob : PanelLayout::knobs (channel))
        drawKnob (g, style, captionFont, knob);
    for (const auto& control : PanelLayout::switches (channel))
        drawSwitch (g, style, captionFont, control);
    drawNames (g, style, typefaces);
    return picture;
}

void FrontPanel::drawPlate (juce::Graphics& g, const PanelStyle& style)
{
    const juce::Rectangle<float> plate (PanelLayout::width, PanelLayout::height);
    g.setGradientFill (juce::ColourGradient::vertical (style.plateTop, style.plateBottom, plate));
    g.fillRect (plate);
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    // A 2-unit highlight along the top edge.
    g.fillRect (plate.withHeight (2.0f));
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    // Trimming all but 3 units from the top leaves a 3-unit shaded strip along the bottom edge.
    g.fillRect (plate.withTrimmedTop (plate.getHeight() - 3.0f));
}

void FrontPanel::drawGrooves (juce::Graphics& g, const PanelStyle& style)
{
    for (const float x : grooves)
    {
        g.setColour (style.grooveDark);
        // Each groove is a 1.5-unit dark line with a 1-unit light line just right of it, from y 28
        // to 409.
        g.fillRect (juce::Rectangle<float> (x, 28.0f, 1.5f, 381.0f));
        g.setColour (style.grooveLight);
        g.fillRect (juce::Rectangle<float> (x + 1.5f, 28.0f, 1.0f, 381.0f));
    }
}

void FrontPanel::drawScrews (juce::Graphics& g, const PanelStyle& style)
{
    const float inset = 20.0f;
    for (const auto centre : { juce::Point<float> (inset, inset), juce::Point<float> (PanelLayout::width - inset, inset),
                               juce::Point<float> (inset, PanelLayout::height - inset),
                               juce::Point<float> (PanelLayout::width - inset, PanelLayout::height - inset) })
    {
        // An 8-unit well around a 6.5-unit head, which carries a cross slot reaching 4.5 units
        // each way.
        drawRecess (g, style, centre, 8.0f);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xffc9d0d4), juce::Colour (0xff5c6469),
                                                           disc (centre, 6.5f)));
        g.fillEllipse (disc (centre, 6.5f));
        g.setColour (juce::Colour (0xff2b3033));
        g.drawLine (juce::Line<float> (centre.translated (-4.5f, 0.0f), centre.translated (4.5f, 0.0f)), 1.6f);
        g.drawLine (juce::Line<float> (centre.translated (0.0f, -4.5f), centre.translated (0.0f, 4.5f)), 1.6f);
    }
}

// The knob frames are 250 pixels shown in 139 x 140: the skirt comes to about
// 56 units, so the well and scale sit just outside it.
void FrontPanel::drawKnob (juce::Graphics& g, const PanelStyle& style, const juce::Font& font,
                           const PanelLayout::Control& knob)
{
    const auto centre = knob.bounds.getCentre();
    // KnobStrip::skirtRadius is a fraction of the knob's frame width.
    const float skirt = knob.bounds.getWidth() * KnobStrip::skirtRadius;
    // Well 3 units beyond the skirt, a shadow 3 units lower, and ticks from skirt + 5 outward (to
    // skirt + 14 for major ticks).
    drawRecess (g, style, centre, skirt + 3.0f);
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.fillEllipse (disc (centre.translated (0.0f, 3.0f), skirt + 0.5f));
    drawKnobScale (g, style, centre, skirt + 5.0f);
    // Inset 12 units each side, starting 11 units above the frame's bottom, so the caption
    // overlaps the frame's lower edge.
    const auto captionBox = juce::Rectangle<float> (knob.bounds.getX() + 12.0f, knob.bounds.getBottom() - 11.0f,
                                                    knob.bounds.getWidth() - 24.0f, captionHeight + 4.0f);
    Lettering::drawCentred (g, font, knob.caption, captionBox, style.lettering);
}

void FrontPanel::drawKnobScale (juce::Graphics& g, const PanelStyle& style, juce::Point<float> centre, float radius)
{
    g.setColour (style.mutedLettering);
    for (int tick = 0; tick < knobScaleTicks; ++tick)
    {
        // The start-to-end sweep is split into 10 steps; for tick 5 this gives the midpoint
        // (startAngle + endAngle) / 2.
        const float angle = KnobStrip::startAngle
                            + (KnobStrip::endAngle - KnobStrip::startAngle) * (float) tick / (knobScaleTicks - 1);
        const bool major = tick == 0 || tick == knobScaleTicks / 2 || tick == knobScaleTicks - 1;
        const float outer = radius + (major ? 9.0f : 6.0f);
        g.drawLine (juce::Line<float> (onCircle (centre, radius, angle), onCircle (centre, outer, angle)),
                    major ? 2.2f : 1.5f);
    }
}

void FrontPanel::drawSwitch (juce::Graphics& g, const PanelStyle& style, const juce::Font& font,
                             const PanelLayout::Control& control)
{
    // Well radius is half the switch's width plus 3 units.
    drawRecess (g, style, control.bounds.getCentre(), control.bounds.getWidth() * 0.5f + 3.0f);
    // A switch with no caption gets only its well.
    if (control.caption.isEmpty())
        return;
    // 20 units wider than the switch on each side and 5 units below it, so longer captions still
    // centre under it.
    const auto captionBox = juce::Rectangle<float> (control.bounds.getX() - 20.0f, control.bounds.getBottom() + 5.0f,
                                                    control.bounds.getWidth() + 40.0f, captionHeight + 4.0f);
    Lettering::drawCentred (g, font, control.caption, captionBox, style.lettering);
}

void FrontPanel::drawMeterWindow (juce::Graphics& g, const PanelStyle& style)
{
    const auto window = PanelLayout::meterWindow();
    // A 10-unit bezel; its highlight is painted 1.5 units lower first, so only a lit lower lip
    // shows around it.
    const auto bezel = window.expanded (10.0f);
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    g.fillRoundedRectangle (bezel.translated (0.0f, 1.5f), 10.0f);
    g.setColour (style.well);
    g.fillRoundedRectangle (bezel, 10.0f);
    g.setColour (juce::Colour (0xff050707));
    // The near-black face reaches 2 units past the meter window itself.
    g.fillRoundedRectangle (window.expanded (2.0f), 4.0f);
}

void FrontPanel::drawNames (juce::Graphics& g, const PanelStyle& style, const Typefaces& typefaces)
{
    const float centreX = PanelLayout::meterWindow().getCentreX();
    // The titles are centred under the meter window, starting 20 units below it; the third word is
    // left-aligned at a fixed y of 352.
    const float top = PanelLayout::meterWindow().getBottom() + 20.0f;
    Lettering::drawCentred (g, Lettering::font (typefaces.semibold, 34.0f, 0.32f), "VELMORA",
                            { centreX - 160.0f, top, 320.0f, 40.0f }, style.lettering);
    Lettering::drawCentred (g, Lettering::font (typefaces.medium, 11.0f, 0.3f), "STEREO COMPRESSOR",
                            { centreX - 160.0f, top + 42.0f, 320.0f, 14.0f }, style.mutedLettering);
    Lettering::drawLeft (g, Lettering::font (typefaces.semibold, 19.0f, 0.24f), "QUORVANE",
                         { centreX - 70.0f, 352.0f, 220.0f, 26.0f }, style.lettering);
}

// A well cut into the plate: dark inside, lit on its lower lip.
void FrontPanel::drawRecess (juce::Graphics& g, const PanelStyle& style, juce::Point<float> centre, float radius)
{
    // The white disc is painted 1.2 units lower first, so the well over it leaves only a lit
    // crescent at the bottom.
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    g.fillEllipse (disc (centre.translated (0.0f, 1.2f), radius));
    g.setColour (style.well);
    g.fillEllipse (disc (centre, radius));
}
