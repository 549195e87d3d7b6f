#pragma once

#include <juce_graphics/juce_graphics.h>

// The colours of one edition of the unit's front panel.
struct PanelStyle
{
    juce::Colour plateTop;
    juce::Colour plateBottom;
    juce::Colour well;
    juce::Colour grooveDark;
    juce::Colour grooveLight;
    juce::Colour lettering;
    juce::Colour mutedLettering;

    static PanelStyle blue();
    static PanelStyle green();
};
