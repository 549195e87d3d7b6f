#include "PanelLayout.h"

namespace
{
constexpr float pictureTop = 50.0f;
constexpr float knobWidth = 139.0f;
constexpr float knobHeight = 140.0f;

juce::Rectangle<float> knobAt (float x, float editorY)
{
    return { x, editorY - pictureTop, knobWidth, knobHeight };
}

juce::Rectangle<float> switchAt (float x, float editorY, float size)
{
    return { x, editorY - pictureTop, size, size };
}
} // namespace

std::vector<PanelLayout::Control> PanelLayout::knobs()
{
    return { { knobAt (424, 83), "ATTACK" },     { knobAt (424, 322), "RELEASE" },
             { knobAt (183, 116), "INPUT" },     { knobAt (1276, 116), "OUTPUT" },
             { knobAt (183, 290), "THRESHOLD" }, { knobAt (1036, 81), "MODE" },
             { knobAt (1036, 322), "SC FILTER" }, { knobAt (1276, 289), "MIX" } };
}

// Auto-Gain and Dual Mono get their captions from the editor.
std::vector<PanelLayout::Control> PanelLayout::switches()
{
    return { { switchAt (643, 385, 60), "BYPASS" }, { switchAt (1510, 223, 80), {} }, { switchAt (9, 223, 80), {} } };
}

// The editor's meter rectangle (684, 103, 310 x 183) on the picture, which
// starts 39 units in, right of the editor's side strip.
juce::Rectangle<float> PanelLayout::meterWindow()
{
    return { 684.0f - 39.0f, 103.0f - pictureTop, 310.0f, 183.0f };
}
