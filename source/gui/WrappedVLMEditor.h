#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace QRV
{
class PluginProcessor;
}

// The editor the host sees. Until the front panel exists it shows JUCE's
// generic parameter editor.
class WrappedVLMEditor : public juce::AudioProcessorEditor
{
public:
    explicit WrappedVLMEditor (QRV::PluginProcessor& processor);
    ~WrappedVLMEditor() override;

    void resized() override;

private:
    juce::GenericAudioProcessorEditor content;

    JUCE_DECLARE_NON_COPYABLE (WrappedVLMEditor)
};
