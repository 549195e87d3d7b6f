#pragma once

// The built plug-ins as JUCE's hosting code loads them.
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <ostream>

namespace QrvTest
{
struct HostedFormat
{
    const char* name;
    juce::String path;
};

inline void PrintTo (const HostedFormat& format, std::ostream* os) { *os << format.name; }

// The VST3 as JUCE's hosting takes it: the bundle on Linux, the module file
// inside it on Windows (QRV_VST3_PATH, set by the build).
inline const HostedFormat hostedFormats[] {
    { "VST3", QRV_VST3_PATH },
    { "VST", QRV_VST2_PATH },
};

inline std::unique_ptr<juce::AudioPluginFormat> makeFormat (const juce::String& name)
{
    if (name == "VST3")
        return std::make_unique<juce::VST3PluginFormat>();
    return std::make_unique<juce::VSTPluginFormat>();
}

// One instance of the format's only plug-in; null (with a test failure) when it can't be made.
inline std::unique_ptr<juce::AudioPluginInstance> createHostedInstance (juce::AudioPluginFormat& format,
                                                                       const juce::String& path)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, path);
    if (found.size() != 1)
        return nullptr;

    juce::String error;
    return format.createInstanceFromDescription (*found[0], 44100.0, 512, error);
}
} // namespace QrvTest
