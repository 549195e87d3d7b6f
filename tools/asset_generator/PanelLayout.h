#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Where the controls sit on the front-panel picture, in its design units
// (1600 x 437): the processor's knob and switch layout rows of channel one
// (dual mono shows the picture twice, one copy per channel). A row's x counts
// from the picture's left edge already; its y counts from the editor's top,
// so the 50-unit preset bar above the picture comes off.
class PanelLayout
{
public:
    struct Control
    {
        juce::Rectangle<float> bounds;
        juce::String caption; // empty: the editor labels it
    };

    static constexpr float width = 1600.0f;
    static constexpr float height = 437.0f;

    static std::vector<Control> knobs();
    static std::vector<Control> switches();
    static juce::Rectangle<float> meterWindow();
};
