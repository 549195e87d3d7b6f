/*
 * LoadLibraryW, GetProcAddress and FreeLibrary behind the same three functions that use dlopen on
 * POSIX.
 */
#include "SharedLibrary.h"

#include <windows.h>

namespace QrvClapTest::SharedLibrary
{
void* open (const std::string& path, std::string& error)
{
    // With a length of -1 the count includes the terminating null, so the buffer takes the whole
    // converted path.
    const int size = ::MultiByteToWideChar (CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide (static_cast<std::size_t> (size > 0 ? size : 1), L'\0');
    ::MultiByteToWideChar (CP_UTF8, 0, path.c_str(), -1, wide.data(), size);

    auto* handle = ::LoadLibraryW (wide.c_str());
    if (handle == nullptr)
        error = "LoadLibrary failed with " + std::to_string (::GetLastError());
    return reinterpret_cast<void*> (handle);
}

void* symbol (void* handle, const char* name)
{
    return reinterpret_cast<void*> (::GetProcAddress (static_cast<HMODULE> (handle), name));
}

void close (void* handle) { ::FreeLibrary (static_cast<HMODULE> (handle)); }
} // namespace QrvClapTest::SharedLibrary
