#pragma once

#include <juce_core/juce_core.h>

namespace QRV::Platform
{
// Gives the calling thread the name juce::Thread gave it, where debuggers,
// crash reports and tools read thread names: JUCE sets it on Linux itself,
// but on Windows only in debug builds made with MSVC.
void nameCurrentThread (const juce::String& name);
} // namespace QRV::Platform
