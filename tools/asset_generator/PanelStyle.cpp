/*
 * Holds the colour sets of the blue and green editions. Each is listed in the struct's field
 * order, from plate top through to muted lettering.
 */
#include "PanelStyle.h"

PanelStyle PanelStyle::blue()
{
    return { juce::Colour (0xff27548f), juce::Colour (0xff193a66), juce::Colour (0xff0e2240),
             juce::Colour (0xff0f2747), juce::Colour (0xff3d6aa6), juce::Colour (0xffe8eff8),
             juce::Colour (0xffa3bad8) };
}

PanelStyle PanelStyle::green()
{
    return { juce::Colour (0xff2f6b50), juce::Colour (0xff1e4a37), juce::Colour (0xff10301f),
             juce::Colour (0xff123322), juce::Colour (0xff4a8a6b), juce::Colour (0xffeaf4ee),
             juce::Colour (0xffa9cbb8) };
}
