#pragma once

#include "PanelLayout.h"
#include "PanelStyle.h"
#include "Typefaces.h"

// The picture of the unit's front behind the editor's knobs, switches and
// meter: a plate in the edition's colour with wells, scales and captions at
// the control positions, a dark window for the meter, and the maker's and the
// product's names. Drawn in design units (1600 x 437) and scaled to the pixel
// size asked for, so every size shows the same layout. Each channel's copy
// shows only the controls the editor places on it.
class FrontPanel
{
public:
    static juce::Image draw (const PanelStyle& style, const Typefaces& typefaces, int width, int height,
                             PanelLayout::Channel channel = PanelLayout::Channel::one);

private:
    static void drawPlate (juce::Graphics& g, const PanelStyle& style);
    static void drawScrews (juce::Graphics& g, const PanelStyle& style);
    static void drawGrooves (juce::Graphics& g, const PanelStyle& style);
    static void drawKnob (juce::Graphics& g, const PanelStyle& style, const juce::Font& font,
                          const PanelLayout::Control& knob);
    static void drawKnobScale (juce::Graphics& g, const PanelStyle& style, juce::Point<float> centre, float radius);
    static void drawSwitch (juce::Graphics& g, const PanelStyle& style, const juce::Font& font,
                            const PanelLayout::Control& control);
    static void drawMeterWindow (juce::Graphics& g, const PanelStyle& style);
    static void drawNames (juce::Graphics& g, const PanelStyle& style, const Typefaces& typefaces);
    static void drawRecess (juce::Graphics& g, const PanelStyle& style, juce::Point<float> centre, float radius);
};
