/*
 * Turns the FrontPanelRows tables into owned layout rows appended to the given table. Each knob
 * gets the range 0 to its maximum and a default of 0, and each switch a square box that starts
 * off.
 */
#include "core/FrontPanelLayout.h"

namespace QRV
{
void FrontPanelLayout::addKnobRows (juce::OwnedArray<KnobLayoutRow>& table)
{
    for (const auto& row : FrontPanelRows::knobs)
        table.add (new KnobLayoutRow { idOf (row.number), row.name, 0.0f, row.maximum, 0.0f,
                                       { row.x, row.y, FrontPanelRows::knobWidth, FrontPanelRows::knobHeight } });
}

void FrontPanelLayout::addSwitchRows (juce::OwnedArray<SwitchLayoutRow>& table)
{
    for (const auto& row : FrontPanelRows::switches)
        table.add (new SwitchLayoutRow { idOf (row.number), row.name, false, { row.x, row.y, row.size, row.size } });
}
} // namespace QRV
