/*
 * Frames a combo box in a titled group and binds it to a parameter. The box fills the frame less a
 * 20-pixel margin on every side, and its size is clamped so it never goes below zero.
 */
#include "gui/LabeledComboBox.h"

LabeledComboBox::LabeledComboBox (const juce::String& title, juce::RangedAudioParameter& parameter)
{
    setText (title);
    setTextLabelPosition (juce::Justification::centredTop);
    comboBox.setName (title);
    addAndMakeVisible (comboBox);
    attachment = std::make_unique<juce::ComboBoxParameterAttachment> (parameter, comboBox, nullptr);
}

void LabeledComboBox::sendInitialUpdate()
{
    if (attachment != nullptr)
        attachment->sendInitialUpdate();
}

void LabeledComboBox::resized()
{
    comboBox.setBounds (inset, inset, juce::jmax (0, getWidth() - 2 * inset), juce::jmax (0, getHeight() - 2 * inset));
}
