#pragma once

#include <string>

namespace QrvClapTest
{
// Loading a binary as a host does: dlopen on POSIX, LoadLibrary on Windows.
namespace SharedLibrary
{
    void* open (const std::string& path, std::string& error);
    void* symbol (void* handle, const char* name);
    void close (void* handle);
}
} // namespace QrvClapTest
