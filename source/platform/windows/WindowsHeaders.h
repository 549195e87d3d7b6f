#pragma once

// The Windows headers the platform layer's Windows side uses, in the order
// Winsock 2 needs (winsock2.h before windows.h), without the min/max macros.
#ifndef NOMINMAX
 #define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
 #define WIN32_LEAN_AND_MEAN
#endif

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mswsock.h>
#include <windows.h>
#include <iphlpapi.h>
#include <shlobj.h>
#include <mmsystem.h>
