# The editor's embedded pictures decode with libdeflate where it is found
# (Debian's libdeflate-dev; for Windows, the one the setup cross-builds):
# several times faster than JUCE's PNG loader on zlib. Where it isn't,
# JUCE's loader decodes them, as every other PNG.
if(WIN32)
    find_path(QRV_LIBDEFLATE_INCLUDE_DIR libdeflate.h PATHS "${QRV_WINDOWS_LIBS}/include"
              NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    find_file(QRV_LIBDEFLATE_LIBRARY libdeflate.a PATHS "${QRV_WINDOWS_LIBS}/lib" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
else()
    find_path(QRV_LIBDEFLATE_INCLUDE_DIR libdeflate.h)
    # The static archive first, so the deliverables carry no extra shared library.
    find_library(QRV_LIBDEFLATE_LIBRARY NAMES libdeflate.a deflate)
endif()

if(QRV_LIBDEFLATE_INCLUDE_DIR AND QRV_LIBDEFLATE_LIBRARY)
    message(STATUS "Embedded pictures: libdeflate (${QRV_LIBDEFLATE_LIBRARY})")
    target_include_directories(Velmorav2 PRIVATE "${QRV_LIBDEFLATE_INCLUDE_DIR}")
    target_link_libraries(Velmorav2 PRIVATE "${QRV_LIBDEFLATE_LIBRARY}")
    target_compile_definitions(Velmorav2 PRIVATE QRV_HAVE_LIBDEFLATE=1)
else()
    message(STATUS "Embedded pictures: libdeflate not found, JUCE's PNG loader")
endif()
