# What the Windows x64 build needs beyond the common settings: the static
# image and compression libraries, a runtime that needs no MinGW DLL, and
# the Windows import libraries of the platform layer.
include_guard(GLOBAL)

set(QRV_WINDOWS_LIBS "/var/cache/velmorav2/mingw-w64-x86_64" CACHE PATH
    "Where scripts/setup-windows-libs.sh installed the cross-built libpng and libjpeg")
set(QRV_MINGW_LIB_DIR "/usr/x86_64-w64-mingw32/lib")

find_file(QRV_WINDOWS_PNG libpng16.a PATHS "${QRV_WINDOWS_LIBS}/lib" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_file(QRV_WINDOWS_JPEG libjpeg.a PATHS "${QRV_WINDOWS_LIBS}/lib" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_file(QRV_WINDOWS_ZLIB libz.a PATHS "${QRV_MINGW_LIB_DIR}" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)

# juce_core names plain "z", which MinGW's linker takes as zlib's DLL import
# library. A target of that name makes it the static archive.
add_library(z STATIC IMPORTED GLOBAL)
set_target_properties(z PROPERTIES IMPORTED_LOCATION "${QRV_WINDOWS_ZLIB}")

# libpng needs zlib after it on the link line.
add_library(qrv_windows_png STATIC IMPORTED GLOBAL)
set_target_properties(qrv_windows_png PROPERTIES
    IMPORTED_LOCATION "${QRV_WINDOWS_PNG}"
    INTERFACE_INCLUDE_DIRECTORIES "${QRV_WINDOWS_LIBS}/include"
    INTERFACE_LINK_LIBRARIES z)
add_library(qrv_windows_jpeg STATIC IMPORTED GLOBAL)
set_target_properties(qrv_windows_jpeg PROPERTIES
    IMPORTED_LOCATION "${QRV_WINDOWS_JPEG}"
    INTERFACE_INCLUDE_DIRECTORIES "${QRV_WINDOWS_LIBS}/include")

# Every binary carries libgcc, libstdc++ and winpthread inside it, stripped.
add_link_options(-static -static-libgcc -static-libstdc++ -s)

# The platform layer's Windows side: Winsock 2, IP Helper, the shell folders
# and the multimedia timer.
add_library(qrv_windows_system INTERFACE)
target_link_libraries(qrv_windows_system INTERFACE ws2_32 iphlpapi shell32 winmm)

