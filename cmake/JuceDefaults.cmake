# Debian's JUCE and the settings every JUCE target of the project shares.
if(CMAKE_CROSSCOMPILING)
    # Debian's JUCE lies outside the cross build's find root; its juceaide
    # runs on this machine.
    find_package(JUCE 7.0.5 CONFIG REQUIRED PATHS /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 NO_CMAKE_FIND_ROOT_PATH)
else()
    find_package(JUCE 7.0.5 CONFIG REQUIRED)
endif()

# Settings for every JUCE target of the project: our own HTTP and socket code
# replaces JUCE's web stack, and Debian's JUCE bundles no FLAC or Vorbis.
add_library(qrv_juce_defaults INTERFACE)
target_compile_definitions(qrv_juce_defaults INTERFACE
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1)
target_link_libraries(qrv_juce_defaults INTERFACE
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags)
# No link-time optimisation: it makes every relink serial and slow.

# JUCE's recommended flags, in place of its own (-g -O0 in Debug, -O3 in
# Release). Debug keeps line tables only: file, line and function in a
# backtrace, no variables; full debug info at least doubles the objects and
# the link times, and no test reads it. QRV_FULL_DEBUG_INFO=ON gives a
# debugger its variables back. Release code of the test programs (a target
# with QRV_TEST_CODE set: the Windows build's, run under wine) is -O1: they
# are built for each run, not shipped, and -O3 costs them minutes.
option(QRV_FULL_DEBUG_INFO "Debug builds with full debug information (-g) instead of line tables" OFF)
if(QRV_FULL_DEBUG_INFO)
    set(QRV_DEBUG_INFO_FLAG -g)
else()
    set(QRV_DEBUG_INFO_FLAG -g1)
endif()
set_property(TARGET juce_recommended_config_flags PROPERTY INTERFACE_COMPILE_OPTIONS
    $<$<CONFIG:Debug>:${QRV_DEBUG_INFO_FLAG}>
    $<$<CONFIG:Debug>:-O0>
    $<$<CONFIG:Release>:$<IF:$<BOOL:$<TARGET_PROPERTY:QRV_TEST_CODE>>,-O1,-O3>>)
# CMake's own Debug flags (-g) come first on each line, for every target.
string(REGEX REPLACE "(^| )-g( |$)" "\\1${QRV_DEBUG_INFO_FLAG}\\2" CMAKE_C_FLAGS_DEBUG "${CMAKE_C_FLAGS_DEBUG}")
string(REGEX REPLACE "(^| )-g( |$)" "\\1${QRV_DEBUG_INFO_FLAG}\\2" CMAKE_CXX_FLAGS_DEBUG "${CMAKE_CXX_FLAGS_DEBUG}")

# Sanitizer builds for the one-off checks (cmake -DQRV_SANITIZE=address).
set(QRV_SANITIZE "" CACHE STRING "Sanitizer to build with (address, undefined, ...)")
if(QRV_SANITIZE)
    add_compile_options(-fsanitize=${QRV_SANITIZE} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${QRV_SANITIZE})
endif()
