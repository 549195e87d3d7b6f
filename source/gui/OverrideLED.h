#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace QRV
{
// The small red lamp in a knob's corner, shown while the unit reports the
// control as manually overridden at the unit itself.
class OverrideLED : public juce::Component
{
public:
    enum ColourIds
    {
        ledColourId = 0x2000000
    };

    static constexpr int size = 10;

    OverrideLED();

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverrideLED)
};
} // namespace QRV
