#include "gui/WrappedVLMEditor.h"

#include "core/PluginProcessor.h"

WrappedVLMEditor::WrappedVLMEditor (QRV::PluginProcessor& owner)
    : juce::AudioProcessorEditor (owner), content (owner)
{
    addAndMakeVisible (content);
    setResizable (true, false);
    setSize (640, 480);
}

WrappedVLMEditor::~WrappedVLMEditor() = default;

void WrappedVLMEditor::resized()
{
    content.setBounds (getLocalBounds());
}
