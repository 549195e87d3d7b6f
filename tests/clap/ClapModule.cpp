#include "ClapModule.h"

#include <dlfcn.h>

namespace QrvClapTest
{
ClapModule::ClapModule (const std::string& path)
{
    handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        error = dlerror();
        return;
    }

    entry = static_cast<const clap_plugin_entry*> (dlsym (handle, "clap_entry"));
    if (entry == nullptr)
    {
        error = "no clap_entry";
        return;
    }

    initialise (path);
}

ClapModule::ClapModule (const clap_plugin_entry& linkedEntry) : entry (&linkedEntry)
{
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
        dlclose (handle);
}
} // namespace QrvClapTest
