#pragma once

#include <string>

#include "ClapAbi.h"

namespace QrvClapTest
{
// A CLAP binary loaded as a host loads it: dlopen (LoadLibrary), clap_entry,
// init; deinit and dlclose when it goes. Or an entry linked into the test program itself.
class ClapModule
{
public:
    explicit ClapModule (const std::string& path);
    explicit ClapModule (const clap_plugin_entry& linkedEntry);
    ~ClapModule();

    bool isLoaded() const { return factory != nullptr; }
    const std::string& getError() const { return error; }
    void* getHandle() const { return handle; }

    // What the binary exports under that name; nullptr when nothing.
    void* symbol (const char* name) const;

    const clap_plugin_entry* entry = nullptr;
    const clap_plugin_factory* factory = nullptr;

private:
    void initialise (const std::string& path);

    void* handle = nullptr;
    bool initialised = false;
    std::string error;

    ClapModule (const ClapModule&) = delete;
    ClapModule& operator= (const ClapModule&) = delete;
};
} // namespace QrvClapTest
