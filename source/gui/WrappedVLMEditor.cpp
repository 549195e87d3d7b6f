#include "gui/WrappedVLMEditor.h"

#include "core/PluginProcessor.h"

WrappedVLMEditor::WrappedVLMEditor (QRV::PluginProcessor& processor)
    : juce::AudioProcessorEditor (processor), content (processor)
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
