/*
 * Wraps dlopen, dlsym and dlclose for loading a plug-in binary.
 */
#include "SharedLibrary.h"

#include <dlfcn.h>

namespace QrvClapTest::SharedLibrary
{
void* open (const std::string& path, std::string& error)
{
    // RTLD_NOW resolves every symbol at load time, so an unresolved one fails here.
    auto* handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        error = dlerror();
    return handle;
}

void* symbol (void* handle, const char* name) { return dlsym (handle, name); }

void close (void* handle) { dlclose (handle); }
} // namespace QrvClapTest::SharedLibrary
