#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace QRV
{
// One switch of the front panel: the parameter it drives and where the editor
// draws it, in design coordinates.
struct SwitchLayoutRow
{
    juce::ParameterID parameterId;
    juce::String name;
    bool defaultValue = false;
    juce::Rectangle<int> bounds;
};
} // namespace QRV
