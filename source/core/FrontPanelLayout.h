#pragma once

#include "core/KnobLayoutRow.h"
#include "core/SwitchLayoutRow.h"

namespace QRV
{
// The unit's front panel in the editor's design coordinates: one row per
// knob and per switch, with the parameter each one drives.
class FrontPanelLayout
{
public:
    struct KnobRow
    {
        int number;
        const char* name;
        float maximum;
        int x, y;
    };

    struct SwitchRow
    {
        int number;
        const char* name;
        int x, y, size;
    };

    static constexpr int knobWidth = 139;
    static constexpr int knobHeight = 140;

    static constexpr KnobRow knobRows[] {
        { 0, "Attack", 255, 424, 83 },      { 1, "Release", 255, 424, 322 },
        { 2, "Input", 255, 183, 116 },      { 3, "Output", 255, 1276, 116 },
        { 8, "Threshold", 255, 183, 290 },  { 10, "Mode", 10, 1036, 81 },
        { 11, "ScFilter", 255, 1036, 322 }, { 12, "Mix", 255, 1276, 289 },
        { 17, "Input2", 255, 183, 553 },    { 15, "Attack2", 255, 424, 520 },
        { 18, "Output2", 255, 1276, 553 },  { 19, "Threshold2", 255, 183, 727 },
        { 16, "Release2", 255, 424, 759 },  { 20, "ScFilter2", 255, 1036, 759 },
        { 21, "Mix2", 255, 1276, 726 },
    };

    static constexpr SwitchRow switchRows[] {
        { 14, "Bypass", 643, 385, 60 },
        { 5, "Autogain", 1510, 223, 80 },
        { 22, "Dual Mono", 9, 223, 80 },
    };

    // A unit parameter's ID: its number in decimal, version hint 1.
    static juce::ParameterID idOf (int number) { return { juce::String (number), 1 }; }

    static void addKnobRows (juce::OwnedArray<KnobLayoutRow>& table);
    static void addSwitchRows (juce::OwnedArray<SwitchLayoutRow>& table);
};
} // namespace QRV
