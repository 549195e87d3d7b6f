#include "core/FrontPanelLayout.h"

namespace QRV
{
void FrontPanelLayout::addKnobRows (juce::OwnedArray<KnobLayoutRow>& table)
{
    for (const auto& row : knobRows)
        table.add (new KnobLayoutRow { idOf (row.number), row.name, 0.0f, row.maximum, 0.0f,
                                       { row.x, row.y, knobWidth, knobHeight } });
}

void FrontPanelLayout::addSwitchRows (juce::OwnedArray<SwitchLayoutRow>& table)
{
    for (const auto& row : switchRows)
        table.add (new SwitchLayoutRow { idOf (row.number), row.name, false, { row.x, row.y, row.size, row.size } });
}
} // namespace QRV
