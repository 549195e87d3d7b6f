#pragma once

#include "core/FrontPanelRows.h"
#include "core/KnobLayoutRow.h"
#include "core/SwitchLayoutRow.h"

namespace QRV
{
// The front panel's rows as the processor's layout tables: one row per knob
// and per switch, with the parameter each one drives.
class FrontPanelLayout
{
public:
    // A unit parameter's ID: its number in decimal, version hint 1.
    static juce::ParameterID idOf (int number) { return { juce::String (number), 1 }; }

    static void addKnobRows (juce::OwnedArray<KnobLayoutRow>& table);
    static void addSwitchRows (juce::OwnedArray<SwitchLayoutRow>& table);
};
} // namespace QRV
