#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace QRV
{
// One knob of the front panel: the parameter it drives and where the editor
// draws it, in design coordinates.
struct KnobLayoutRow
{
    juce::ParameterID parameterId;
    juce::String name;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float defaultValue = 0.0f;
    juce::Rectangle<int> bounds;
};
} // namespace QRV
