#include "service/PresetManager.h"

namespace Service
{
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state, const juce::String&, const juce::String&)
    : valueTreeState (state)
{
}

PresetManager::~PresetManager() = default;
} // namespace Service
