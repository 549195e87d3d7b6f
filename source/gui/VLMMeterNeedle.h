#pragma once

#include "gui/MeterNeedle.h"

namespace QRV
{
// The Velmora's needle: white, standing at its target after every tick, with
// the unit's map from gain-reduction values to needle angles.
class VLMMeterNeedle : public MeterNeedle
{
public:
    VLMMeterNeedle();

    float valueToAngle (float meterValue) override;

private:
    static float levelOf (float meterValue);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VLMMeterNeedle)
};
} // namespace QRV
