#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/OverrideLED.h"

namespace QRV
{
// One knob of the front panel with its override lamp. While the unit reports
// the control as manually overridden (the MANUAL_OVERRIDE child of the
// parameter's "PARAM" node), the lamp is lit and the knob locked. The owner
// styles the slider and attaches it to its parameter.
class SliderWithOverrideLED : public juce::Component,
                              public juce::ValueTree::Listener
{
public:
    static constexpr int ledInset = 2;

    explicit SliderWithOverrideLED (juce::ValueTree parameterNode);
    ~SliderWithOverrideLED() override;

    // Listens to another "PARAM" node from now on (the state tree was replaced
    // as a whole). Lamp and knob keep their state until that node reports.
    void setParamNode (juce::ValueTree newParameterNode);

    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    juce::Slider slider;
    OverrideLED led;
    juce::ValueTree paramNode;

private:
    void showOverride (bool overridden);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderWithOverrideLED)
};
} // namespace QRV
