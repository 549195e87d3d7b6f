#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A titled group frame around a horizontal slider, bound either to a parameter
// (through a slider attachment) or to a property of the state tree's root.
// Only the property form listens to the state tree.
class LabeledSlider : public juce::GroupComponent,
                      public juce::ValueTree::Listener
{
public:
    static constexpr int inset = 10;

    // Parameter form: the parameter drives the slider; the tree is left alone.
    LabeledSlider (juce::RangedAudioParameter& parameter, juce::AudioProcessorValueTreeState& apvts,
                   const juce::String& title);

    // Property form: the slider writes the root property and follows it.
    LabeledSlider (juce::Identifier property, juce::AudioProcessorValueTreeState& apvts,
                   double minimum, double maximum, double interval, double initialValue);

    ~LabeledSlider() override;

    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    juce::Slider slider { juce::Slider::LinearHorizontal, juce::Slider::TextBoxBelow };
    juce::AudioProcessorValueTreeState& apvts;
    juce::String name;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

private:
    void writeProperty();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledSlider)
};
