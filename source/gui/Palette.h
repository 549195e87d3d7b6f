/*
 * Names the editor's colours as ARGB constants; being inline, each has one definition shared by
 * every file that includes the header.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's colours: fixed at build time, never changed at run time.
namespace Gui::Palette
{
// Each is written 0xAARRGGBB: alpha first, then red, green and blue.
inline const juce::Colour textPrimary { 0xffe6edea };
inline const juce::Colour controlBackground { 0xff141a18 };
inline const juce::Colour comboOutline { 0xff414d49 };
inline const juce::Colour controlOutline { 0xff55635e };
inline const juce::Colour buttonText { 0xffcbd6d2 };
inline const juce::Colour textMuted { 0xff7c8884 };
// In each top and bottom pair here, the top colour is the lighter one.
inline const juce::Colour statusBarTop { 0xff1a211f };
inline const juce::Colour statusBarBottom { 0xff0f1413 };
inline const juce::Colour statusText { 0xff93a09b };
inline const juce::Colour statusIpText { 0xffe9f0ed };
inline const juce::Colour statusSearching { 0xffe0891f };
inline const juce::Colour statusConnected { 0xff4ade80 };
inline const juce::Colour statusNoDevice { 0xfff0674f };
inline const juce::Colour sideStripLight { 0xff222a27 };
inline const juce::Colour sideStripDark { 0xff121817 };
inline const juce::Colour presetBarTop { 0xff232c29 };
inline const juce::Colour presetBarBottom { 0xff161d1b };
inline const juce::Colour presetBarBorder { 0xff3d4a46 };
// The only partly transparent colour, alpha 0x96 of 0xff, so whatever lies beneath it shows
// through.
inline const juce::Colour meterItemHighlight { 0x96133ba4 };
} // namespace Gui::Palette
