#include "PanelLayout.h"

#include "core/FrontPanelRows.h"

using Rows = QRV::FrontPanelRows;

namespace
{
// The printed captions, by parameter number; Auto-Gain and Dual Mono get
// theirs from the editor.
juce::String captionOf (int number)
{
    switch (number)
    {
        case 0: return "ATTACK";
        case 1: return "RELEASE";
        case 2: return "INPUT";
        case 3: return "OUTPUT";
        case 8: return "THRESHOLD";
        case 10: return "MODE";
        case 11: return "SC FILTER";
        case 12: return "MIX";
        case 14: return "BYPASS";
        default: return {};
    }
}

// A row's x counts from the picture's left edge already; its y from the
// editor's top, so the preset bar above the picture comes off.
juce::Rectangle<float> onPicture (int x, int editorY, int width, int height)
{
    return { (float) x, (float) (editorY - Rows::pictureTop), (float) width, (float) height };
}
} // namespace

std::vector<PanelLayout::Control> PanelLayout::knobs()
{
    std::vector<Control> controls;
    for (int i = 0; i < Rows::channelOneKnobs; ++i)
    {
        const auto& knob = Rows::knobs[i];
        controls.push_back ({ onPicture (knob.x, knob.y, Rows::knobWidth, Rows::knobHeight), captionOf (knob.number) });
    }
    return controls;
}

std::vector<PanelLayout::Control> PanelLayout::switches()
{
    std::vector<Control> controls;
    for (const auto& control : Rows::switches)
        controls.push_back ({ onPicture (control.x, control.y, control.size, control.size), captionOf (control.number) });
    return controls;
}

// The editor's meter rectangle on the picture, which starts 39 units in,
// right of the editor's side strip.
juce::Rectangle<float> PanelLayout::meterWindow()
{
    const auto& meter = Rows::meter;
    return { (float) (meter.x - 39), (float) (meter.y - Rows::pictureTop), (float) meter.width, (float) meter.height };
}
