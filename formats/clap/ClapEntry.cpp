// The binary's only exported symbol, clap_entry, and the factory behind it.
#include "ClapAbi.h"
#include "ClapPlugin.h"

#include <cstring>

namespace
{
using QRV::Clap::ClapPlugin;

const char* const features[] { "audio-effect", "stereo", nullptr };

const clap_plugin_descriptor descriptor {
    CLAP_VERSION,
    QRV_CLAP_PLUGIN_ID,
    JucePlugin_Name,
    JucePlugin_Manufacturer,
    "",
    "",
    "",
    JucePlugin_VersionString,
    JucePlugin_Desc,
    features,
};

uint32_t getPluginCount (const clap_plugin_factory*)
{
    return 1;
}

const clap_plugin_descriptor* getPluginDescriptor (const clap_plugin_factory*, uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}

const clap_plugin* createPlugin (const clap_plugin_factory*, const clap_host* host, const char* pluginId)
{
    if (host == nullptr || pluginId == nullptr || std::strcmp (pluginId, descriptor.id) != 0
        || ! clap_version_is_compatible (host->clap_version))
        return nullptr;

    return (new ClapPlugin (*host, descriptor))->getClapPlugin();
}

const clap_plugin_factory factory { getPluginCount, getPluginDescriptor, createPlugin };

// JUCE comes up with the first instance and goes with the last, so the
// binary itself keeps nothing between init and deinit.
bool entryInit (const char*)
{
    return true;
}

void entryDeinit() {}

const void* getFactory (const char* factoryId)
{
    return factoryId != nullptr && std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
}
} // namespace

#if defined(_WIN32)
 #define QRV_CLAP_EXPORT __declspec (dllexport)
#else
 #define QRV_CLAP_EXPORT __attribute__ ((visibility ("default")))
#endif

extern "C" {
extern QRV_CLAP_EXPORT const clap_plugin_entry clap_entry;
const clap_plugin_entry clap_entry { CLAP_VERSION, entryInit, entryDeinit, getFactory };
}
