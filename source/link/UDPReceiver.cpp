#include "link/UDPReceiver.h"

namespace QRV
{
UDPReceiver::UDPReceiver (juce::AudioProcessorValueTreeState& parameterState)
    : state (parameterState)
{
}

UDPReceiver::~UDPReceiver() = default;
} // namespace QRV
