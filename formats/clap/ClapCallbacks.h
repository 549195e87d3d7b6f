#pragma once

#include "ClapAbi.h"

// The C entry points of a plug-in instance and its extensions. Each one finds
// its ClapPlugin through clap_plugin::plugin_data and calls it.
namespace QRV::Clap::Callbacks
{
// The instance's function table; desc and plugin_data are left for the caller.
clap_plugin pluginTable();

// The extension table for an id, or null for one the plug-in doesn't offer.
const void* extensionTable (const char* id, bool withGui);
} // namespace QRV::Clap::Callbacks
