#pragma once

#include <cstdint>

#include "ClapAbi.h"

namespace QRV::Clap
{
// The kind of host window this build embeds its editor in, and the native
// handle of such a window as JUCE's Component::addToDesktop takes it.
#if defined(_WIN32)
constexpr const char* nativeWindowApi = CLAP_WINDOW_API_WIN32;

inline void* nativeParentOf (const clap_window& window) { return window.win32; }
#else
constexpr const char* nativeWindowApi = CLAP_WINDOW_API_X11;

inline void* nativeParentOf (const clap_window& window)
{
    return reinterpret_cast<void*> (static_cast<std::uintptr_t> (window.x11));
}
#endif
} // namespace QRV::Clap
