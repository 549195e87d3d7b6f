#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Service
{
// Keeps presets as XML files under the user's documents folder.
class PresetManager : private juce::ValueTree::Listener
{
public:
    PresetManager (juce::AudioProcessorValueTreeState& state, const juce::String& companyName,
                   const juce::String& productName);
    ~PresetManager() override;

private:
    juce::AudioProcessorValueTreeState& valueTreeState;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
} // namespace Service
