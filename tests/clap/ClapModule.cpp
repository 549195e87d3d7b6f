/*
 * Loads a CLAP binary as a host does, or wraps an entry linked into the program. It then checks
 * the CLAP version, calls init and fetches the factory. The first failure stops the chain and sets
 * error, and a non-null factory marks success. deinit runs only after a successful init.
 */
#include "ClapModule.h"

#include "SharedLibrary.h"

namespace QrvClapTest
{
ClapModule::ClapModule (const std::string& path)
{
    handle = SharedLibrary::open (path, error);
    if (handle == nullptr)
        return;

    entry = static_cast<const clap_plugin_entry*> (symbol ("clap_entry"));
    if (entry == nullptr)
    {
        error = "no clap_entry";
        return;
    }

    initialise (path);
}

void* ClapModule::symbol (const char* name) const
{
    return handle != nullptr ? SharedLibrary::symbol (handle, name) : nullptr;
}

ClapModule::ClapModule (const clap_plugin_entry& linkedEntry) : entry (&linkedEntry)
{
    // No library is opened here, so handle stays null and init gets an empty path.
    initialise ("");
}

void ClapModule::initialise (const std::string& path)
{
    if (! clap_version_is_compatible (entry->clap_version))
    {
        error = "incompatible CLAP version";
        return;
    }

    initialised = entry->init (path.c_str());
    if (! initialised)
    {
        error = "clap_entry.init failed";
        return;
    }

    factory = static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    if (factory == nullptr)
        error = "no plug-in factory";
}

ClapModule::~ClapModule()
{
    if (initialised)
        entry->deinit();

    if (handle != nullptr)
        SharedLibrary::close (handle);
}
} // namespace QrvClapTest
