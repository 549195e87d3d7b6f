#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace QRV
{
// Receives the unit's data stream for one instance and supervises its heartbeat.
class UDPReceiver : private juce::ValueTree::Listener
{
public:
    explicit UDPReceiver (juce::AudioProcessorValueTreeState& state);
    ~UDPReceiver() override;

private:
    juce::AudioProcessorValueTreeState& state;

    JUCE_DECLARE_NON_COPYABLE (UDPReceiver)
};
} // namespace QRV
