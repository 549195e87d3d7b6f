#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Where the controls sit on the front-panel picture, in its design units
// (1600 x 437), taken from the editor's own knob and switch rows. Dual mono
// stacks two copies of the picture, one per channel: each copy is painted
// with only the controls the editor places on it, so channel two's copy has
// no Mode knob and no switches.
class PanelLayout
{
public:
    struct Control
    {
        juce::Rectangle<float> bounds;
        juce::String caption; // empty: the editor labels it
    };

    // The upper copy (channel one, the only one outside dual mono) and the lower one.
    enum class Channel
    {
        one,
        two
    };

    static constexpr float width = 1600.0f;
    static constexpr float height = 437.0f;

    static std::vector<Control> knobs (Channel channel);
    static std::vector<Control> switches (Channel channel);
    static juce::Rectangle<float> meterWindow();
};
