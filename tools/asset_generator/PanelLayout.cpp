#include "PanelLayout.h"

#include "core/FrontPanelRows.h"
#include "base/UnitParameters.h"

#include <optional>

using Rows = QRV::FrontPanelRows;

namespace
{
// Channel one's printed captions, by parameter number; Auto-Gain and Dual
// Mono get theirs from the editor.
juce::String channelOneCaption (int number)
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

// A channel-two knob carries its channel-one twin's caption.
juce::String captionOf (int number)
{
    for (const auto& [one, two] : QRV::UnitParameters::channelLinks)
        if (number == two)
            return channelOneCaption (one);
    return channelOneCaption (number);
}

int copyIndex (PanelLayout::Channel channel)
{
    return channel == PanelLayout::Channel::one ? 0 : 1;
}

// A row's x counts from the picture's left edge already; its y from the
// editor's top, so the preset bar above the picture comes off, and so does
// the upper copy for a row of the lower one. Rows outside the copy give
// nothing.
std::optional<juce::Rectangle<float>> onCopy (PanelLayout::Channel channel, int x, int editorY, int width, int height)
{
    const int pictureHeight = (int) PanelLayout::height;
    const int top = Rows::pictureTop + copyIndex (channel) * pictureHeight;
    if (editorY < top || editorY >= top + pictureHeight)
        return std::nullopt;
    return juce::Rectangle<float> ((float) x, (float) (editorY - top), (float) width, (float) height);
}
} // namespace

std::vector<PanelLayout::Control> PanelLayout::knobs (Channel channel)
{
    std::vector<Control> controls;
    for (const auto& knob : Rows::knobs)
        if (const auto bounds = onCopy (channel, knob.x, knob.y, Rows::knobWidth, Rows::knobHeight))
            controls.push_back ({ *bounds, captionOf (knob.number) });
    return controls;
}

std::vector<PanelLayout::Control> PanelLayout::switches (Channel channel)
{
    std::vector<Control> controls;
    for (const auto& control : Rows::switches)
        if (const auto bounds = onCopy (channel, control.x, control.y, control.size, control.size))
            controls.push_back ({ *bounds, captionOf (control.number) });
    return controls;
}

// The editor's meter rectangle on the picture, which starts 39 units in,
// right of the editor's side strip.
juce::Rectangle<float> PanelLayout::meterWindow()
{
    const auto& meter = Rows::meter;
    return { (float) (meter.x - 39), (float) (meter.y - Rows::pictureTop), (float) meter.width, (float) meter.height };
}
