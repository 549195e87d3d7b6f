/*
 * Binds a framed slider either to a parameter through a JUCE attachment or to a root property of
 * the state tree by hand. In the property form, slider changes write the property, and tree
 * changes set the slider asynchronously. A non-null attachment is what tells the two forms apart
 * in every method here.
 */
#include "gui/LabeledSlider.h"

LabeledSlider::LabeledSlider (juce::RangedAudioParameter& parameter, juce::AudioProcessorValueTreeState& state,
                              const juce::String& title)
    : apvts (state), name (title)
{
    setText (title);
    setTextLabelPosition (juce::Justification::centredTop);
    addAndMakeVisible (slider);
    // The parameter form shows whole numbers; the property form shows one decimal place.
    slider.setNumDecimalPlacesToDisplay (0);
    attachment = std::make_unique<juce::SliderParameterAttachment> (parameter, slider, nullptr);
}

LabeledSlider::LabeledSlider (juce::Identifier property, juce::AudioProcessorValueTreeState& state,
                              double minimum, double maximum, double interval, double initialValue)
    : apvts (state), name (property.toString())
{
    setText (name);
    setTextLabelPosition (juce::Justification::centredTop);
    addAndMakeVisible (slider);
    slider.setRange (minimum, maximum, interval);
    slider.setNumDecimalPlacesToDisplay (1);
    // This is set before onValueChange and without notification, so building the slider writes
    // nothing into the tree.
    slider.setValue (initialValue, juce::dontSendNotification);
    slider.onValueChange = [this] { writeProperty(); };
    apvts.state.addListener (this);
}

LabeledSlider::~LabeledSlider()
{
    // Only the property form registered.
    if (attachment == nullptr)
        apvts.state.removeListener (this);
}

void LabeledSlider::resized()
{
    slider.setBounds (inset, inset, juce::jmax (0, getWidth() - 2 * inset), juce::jmax (0, getHeight() - 2 * inset));
}

void LabeledSlider::writeProperty()
{
    if (attachment != nullptr)
        return;

    // The property is written with no undo manager, under the same name the frame shows as its
    // title.
    apvts.state.setProperty (juce::Identifier (name), slider.getValue(), nullptr);
}

void LabeledSlider::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // Parameter-form sliders, and changes to any other property of the tree, are ignored here.
    if (attachment != nullptr || property.toString() != name)
        return;

    // Asynchronous: the write-back that follows stores the same value, which
    // the tree does not announce again, so the two directions cannot loop.
    const double value = apvts.state.getProperty (juce::Identifier (name));
    slider.setValue (value, juce::sendNotificationAsync);
}
