#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A titled group frame around a combo box attached to a parameter. The owner
// fills the combo box's menu.
class LabeledComboBox : public juce::GroupComponent
{
public:
    static constexpr int inset = 20;

    LabeledComboBox (const juce::String& title, juce::RangedAudioParameter& parameter);

    // Selects the parameter's current item again. The attachment's own first
    // update runs while the box is still empty; call this once the owner has
    // added the items.
    void sendInitialUpdate();

    void resized() override;

    juce::ComboBox comboBox;
    std::unique_ptr<juce::ComboBoxParameterAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledComboBox)
};
