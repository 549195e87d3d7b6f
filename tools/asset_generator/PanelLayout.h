#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Where the controls sit on the front-panel picture, in its design units
// (1600 x 437): the editor's own knob and switch rows of channel one (dual
// mono shows the picture twice, one copy per channel).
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
