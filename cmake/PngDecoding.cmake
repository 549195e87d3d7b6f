# The editor's embedded pictures decode with libdeflate (Debian's
# libdeflate-dev) where it is found: several times faster than JUCE's PNG
# loader on zlib. Where it isn't (the Windows cross-build), JUCE's loader
# decodes them, as every other PNG.
find_path(QRV_LIBDEFLATE_INCLUDE_DIR libdeflate.h)
# The static archive first, so the deliverables carry no extra shared library.
find_library(QRV_LIBDEFLATE_LIBRARY NAMES libdeflate.a deflate)

if(QRV_LIBDEFLATE_INCLUDE_DIR AND QRV_LIBDEFLATE_LIBRARY)
    message(STATUS "Embedded pictures: libdeflate (${QRV_LIBDEFLATE_LIBRARY})")
    target_include_directories(Velmorav2 PRIVATE "${QRV_LIBDEFLATE_INCLUDE_DIR}")
    target_link_libraries(Velmorav2 PRIVATE "${QRV_LIBDEFLATE_LIBRARY}")
    target_compile_definitions(Velmorav2 PRIVATE QRV_HAVE_LIBDEFLATE=1)
else()
    message(STATUS "Embedded pictures: libdeflate not found, JUCE's PNG loader")
endif()
