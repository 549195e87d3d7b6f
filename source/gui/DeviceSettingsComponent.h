#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "gui/LabeledSlider.h"

// The "Device Settings" page of the settings window: the display brightness
// and whatever the editor adds, stacked in a centred column.
class DeviceSettingsComponent : public juce::Component
{
public:
    static constexpr juce::uint32 backgroundColour = 0xff2f4f4f;
    static constexpr float itemWidth = 220.0f;
    static constexpr float itemHeight = 80.0f;
    static constexpr float itemMargin = 10.0f;

    explicit DeviceSettingsComponent (juce::AudioProcessorValueTreeState& apvts);

    // Shows the component below the ones already on the page and keeps it.
    void addSetting (std::unique_ptr<juce::Component> setting);

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::AudioProcessorValueTreeState& apvts;
    std::unique_ptr<LabeledSlider> brightness;
    std::vector<std::unique_ptr<juce::Component>> settings;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceSettingsComponent)
};
