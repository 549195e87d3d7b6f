#pragma once

#include <juce_graphics/juce_graphics.h>

// The embedded UI typeface in its three weights, each as a font of height 14.
// Each typeface is made once per process on first use and shared by every
// editor.
namespace Gui
{
juce::Font getRegularFont();
juce::Font getMediumFont();
juce::Font getSemiboldFont();
} // namespace Gui
