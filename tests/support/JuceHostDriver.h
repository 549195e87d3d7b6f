#pragma once

#include "support/HostDriver.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace QrvTest
{
// A built VST3 or VST2 as JUCE's hosting code loads and drives it; the host
// bypass is JUCE's bypassed processing, as a graph applies it to a node.
class JuceHostDriver : public HostDriver
{
public:
    // formatName is JUCE's: "VST3" or "VST".
    JuceHostDriver (const juce::String& formatName, const juce::String& path);
    ~JuceHostDriver() override;

    bool load() override;
    void unload() override;
    std::string error() const override { return lastError; }

    bool openAndCloseEditor() override;

    double value (const std::string& parameter) override;
    bool setValue (const std::string& parameter, double normalised) override;
    void setBypassed (bool bypassed) override { hostBypass = bypassed; }

    bool processUntil (const std::function<bool()>& condition, int timeoutMs) override;
    void pump (int milliseconds) override;

    std::vector<uint8_t> saveState() override;
    bool restoreState (const std::vector<uint8_t>& state) override;

private:
    juce::AudioProcessorParameter* parameterNamed (const std::string& name) const;
    void processBlock();

    const juce::String formatName, path;
    std::unique_ptr<juce::AudioPluginFormat> format;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    bool hostBypass = false;
    std::string lastError;
};
} // namespace QrvTest
